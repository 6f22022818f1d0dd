// The tool's pictures and movies, from the render module (see CLIModules.h).

#include "cli/CLIModules.h"
#include "cli/CLIRender.h"

namespace kv::cli {

namespace {

// The module is loaded by the first call only, when the function-local static is initialised. If
// LoadModule throws, the static stays uninitialised, so the next call tries the load again.
const TRenderModule& Render()
{
    static const auto* const module =
        static_cast<const TRenderModule*>(LoadModule(RenderModuleFile, RenderModuleEntry));
    return *module;
}

} // namespace

// Each of these functions forwards its arguments unchanged to the render module's table entry of
// the same name.
void CheckRenderPossible()
{
    Render().CheckRenderPossible();
}

void RenderScene(const TSceneBuilder& build, const std::filesystem::path& fileName, TViewDirection view)
{
    Render().RenderScene(build, fileName, view);
}

TMovieSize RenderTerrainSpin(const TTerrainSource& source, const TTerrainSettings& settings, const TSpinMovie& movie,
                             const TTerrainDressing& dress)
{
    return Render().RenderTerrainSpin(source, settings, movie, dress);
}

TMovieSize RenderSceneFileSpin(const std::filesystem::path& sceneFile, bool xmlScene, const TSpinMovie& movie)
{
    return Render().RenderSceneFileSpin(sceneFile, xmlScene, movie);
}

} // namespace kv::cli
