#pragma once
// How `convert` writes a converted terrain, whichever mesh it is (the even grid or the adaptive
// one): a printable solid, or the scene's terrain and base meshes in a model or scene file, and the
// scene drawn when asked; all files as one batch.

#include "gl/GLCamera.h"
#include "gl/GLFrame.h"
#include "terrain/KVOpenGL.h"
#include "terrain/STLWriter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace kv::cli {

struct TTerrainBuild {
    int32_t Cols = 0; // the cells converted
    int32_t Rows = 0;
    // What the output lines add after the cells: the measured errors, or nothing.
    std::string Fidelity;
    // The printable solid and what the output line says of it.
    std::function<std::pair<TPrintSolid, std::string>()> Solid;
    // Fills the scene's terrain and base meshes (made by CreateTerrainObjects), drape included.
    std::function<void(TGLBaseFrame& scene, const TTerrainObjects& objects)> Scene;
};

// Writes OUT (.stl: the solid; any other model format: the scene) and, when asked, the drawing
// of the scene, as one batch; then prints one line per file.
void WriteTerrainOutputs(const TTerrainBuild& build, const std::filesystem::path& out,
                         const std::optional<std::string>& render, TViewDirection view = vdOblique);

} // namespace kv::cli
