// The render module of the command-line tool (see CLIModules.h): CLIRender.cpp's drawing.

#include "cli/CLIModules.h"
#include "cli/CLIRender.h"

extern "C" __attribute__((visibility("default"))) const void* KorvelaCLIRenderModule()
{
    using namespace kv::cli;
    static const TRenderModule module{&CheckRenderPossible, &RenderScene, &RenderTerrainSpin, &RenderSceneFileSpin};
    return &module;
}
