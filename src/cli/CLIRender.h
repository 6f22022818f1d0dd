#pragma once
// The command-line tool's pictures and movies, drawn by the desktop program's viewer in a window
// that never shows. A build without the viewer has these too: they say it cannot draw.

#include "gl/GLCamera.h"
#include "gl/GLFrame.h"
#include "terrain/KVMesh.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace kv::cli {

// Throws when nothing can be drawn here (no display, or a build without the viewer), before
// anything is read or written.
void CheckRenderPossible();

struct TOption;

// The value of --view: "front", "oblique" or "top". Throws EUsageError for anything else.
TViewDirection ParseViewOption(const TOption& option);

// What is put on the converted terrain (a draped picture on its mesh, GPS tracks in the scene),
// or nothing.
using TTerrainDressing = std::function<void(TGLBaseFrame& scene, TGLMesh& terrain)>;

// Fills a scene with what is drawn.
using TSceneBuilder = std::function<void(TGLBaseFrame& scene)>;

// The scene `build` makes, seen from the direction, fitted, with the default lights, as a PNG.
void RenderScene(const TSceneBuilder& build, const std::filesystem::path& fileName, TViewDirection view = vdOblique);

struct TSpinMovie {
    std::filesystem::path File; // .avi: AVI with MS Video 1, .mp4: H.264
    int32_t Frames = 72;
    int32_t FramesPerSecond = 18;
    int32_t Width = 640;
    int32_t Height = 480;
    int32_t Quality = 6500;          // 0 to 10000, for MS Video 1
    TViewDirection View = vdOblique; // the pitch the scene turns under
};

// The size of the movie as written: the asked size rounded down to whole blocks of the codec.
struct TMovieSize {
    int32_t Width = 0;
    int32_t Height = 0;
};

// One full turn of the converted scene about its vertical axis, pitched to look from movie.View
// and scaled so that the scene stays inside every frame, as a movie.
TMovieSize RenderTerrainSpin(const TTerrainSource& source, const TTerrainSettings& settings, const TSpinMovie& movie,
                             const TTerrainDressing& dress = {});

// The same turn of a scene file: a .txml scene (xmlScene) or a DirectX .x file.
TMovieSize RenderSceneFileSpin(const std::filesystem::path& sceneFile, bool xmlScene, const TSpinMovie& movie);

} // namespace kv::cli
