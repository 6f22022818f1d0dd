// The command-line tool's pictures and movies, drawn by the desktop program's viewer in a window
// that never shows. Only this file of the tool uses Qt.

#include "cli/CLIRender.h"

#include "capture/avilib.h"
#include "gl/GLQuatLib.h"
#include "glview/GLOffscreen.h"
#include "platform/KVError.h"
#include "platform/gui/QtBitmap.h"
#include "scenefiles/GLXFileReader.h"
#include "scenefiles/GLXMLReader.h"
#include "terrain/KVOpenGL.h"

#include <QApplication>

#include <algorithm>
#include <limits>
#include <memory>

namespace kv::cli {

namespace {

std::unique_ptr<QApplication> StartApplication()
{
    static int argc = 1;
    static char name[] = "korvela3d-cli";
    static char* argv[] = {name, nullptr};
    SetDefaultSurfaceFormat();
    return std::make_unique<QApplication>(argc, argv);
}

// The converted terrain in the scene.
void ConvertInto(TGLBaseFrame& scene, const TTerrainSource& source, const TTerrainSettings& settings,
                 const TTerrainDressing& dress)
{
    const TTerrainObjects objects = CreateTerrainObjects(scene);
    TConvertProgress progress;
    progress.ResetScene = [&] { scene.Reset(); };
    ConvertTerrain(source, settings, *objects.Terrain, *objects.Base, progress);
    if (dress)
        dress(scene, *objects.Terrain);
}

// The scene turned by `yaw` degrees about its own vertical axis (a converted terrain is centred
// on the frame's origin), then pitched to look from the direction.
void TurnScene(TGLBaseFrame& scene, double yaw, TViewDirection view)
{
    scene.Orientation = IdentityQuaternion();
    scene.RotateBy(0.0, yaw, 0.0);
    scene.RotateBy(ViewPitchDegrees(view), 0.0, 0.0);
}

// One full turn of the scene `build` makes as a movie, at the largest scale that keeps the
// scene inside every frame of the turn.
TMovieSize RenderSpin(const std::function<void(TGLBaseFrame&)>& build, const TSpinMovie& movie)
{
    CheckRenderPossible();
    const auto application = StartApplication();
    TOffscreenView view(movie.Width, movie.Height);
    TGLViewer& viewer = view.Viewer();
    TGLBaseFrame& scene = viewer.BaseFrame();
    build(scene);
    const double step = 360.0 / movie.Frames;
    double scale = std::numeric_limits<double>::infinity();
    for (int32_t frame = 0; frame < movie.Frames; ++frame) {
        TurnScene(scene, frame * step, movie.View);
        scale = std::min(scale, viewer.FitScale());
    }
    viewer.ScaleVisibleObjects(scale);

    TVideoWriter writer;
    writer.FrameRate = movie.FramesPerSecond;
    writer.Quality = movie.Quality;
    try {
        for (int32_t frame = 0; frame < movie.Frames; ++frame) {
            TurnScene(scene, frame * step, movie.View);
            const TBitmap picture = QImageToBitmap(view.Grab());
            if (frame == 0)
                writer.Open(picture, movie.File);
            writer.WriteFrame(picture);
        }
        writer.Close();
    } catch (...) {
        writer.Abandon();
        throw;
    }
    return {writer.Width(), writer.Height()};
}

} // namespace

void CheckRenderPossible()
{
    if (!DisplayAvailable())
        throw EKorvelaError("Drawing needs a display for OpenGL; run the command under xvfb-run.");
}

void RenderScene(const TSceneBuilder& build, const std::filesystem::path& fileName, TViewDirection direction)
{
    CheckRenderPossible();
    const auto application = StartApplication();
    TOffscreenView view(1024, 768);
    build(view.Viewer().BaseFrame());
    view.Viewer().ViewFrom(direction);
    SavePNG(view.Grab(), fileName);
}

TMovieSize RenderTerrainSpin(const TTerrainSource& source, const TTerrainSettings& settings, const TSpinMovie& movie,
                             const TTerrainDressing& dress)
{
    return RenderSpin([&](TGLBaseFrame& scene) { ConvertInto(scene, source, settings, dress); }, movie);
}

TMovieSize RenderSceneFileSpin(const std::filesystem::path& sceneFile, bool xmlScene, const TSpinMovie& movie)
{
    return RenderSpin(
        [&](TGLBaseFrame& scene) {
            if (xmlScene) {
                LoadXMLScene(scene, sceneFile);
                scene.Reset(); // the scene starts from the neutral pose, as in the window
            } else {
                LoadXFile(scene, sceneFile);
            }
        },
        movie);
}

} // namespace kv::cli
