#include "cli/CLITerrainOutput.h"

#include "cli/CLIRender.h"
#include "platform/OutputBatch.h"
#include "scenefiles/ModelExport.h"

#include <cstdio>
#include <vector>

namespace kv::cli {

void WriteTerrainOutputs(const TTerrainBuild& build, const std::filesystem::path& out,
                         const std::optional<std::string>& render, TViewDirection view)
{
    const std::string cells =
        " of " + std::to_string(build.Cols) + " x " + std::to_string(build.Rows) + " cells" + build.Fidelity;
    const auto fill = [&](TGLBaseFrame& scene) {
        const TTerrainObjects objects = CreateTerrainObjects(scene);
        build.Scene(scene, objects);
        return objects;
    };
    // A failure anywhere (the model, its materials or pictures, the drawing) leaves no file.
    TOutputBatch batch;
    std::vector<std::string> written;
    if (ModelFormatOf(out) == mfUnknown) {
        const auto [solid, text] = build.Solid();
        WriteSTLFile(out, solid);
        written.push_back(out.string() + ": " + text + cells);
    } else {
        TGLBaseFrame scene;
        const TTerrainObjects objects = fill(scene);
        ExportModel(scene, out);
        written.push_back(out.string() + ": " + std::to_string(objects.Terrain->TriangleCount()) + " terrain and " +
                          std::to_string(objects.Base->TriangleCount()) + " base triangles" + cells);
    }
    if (render) {
        RenderScene([&](TGLBaseFrame& scene) { fill(scene); }, *render, view);
        written.push_back(*render + ": the rendered scene");
    }
    batch.Commit();
    for (const std::string& line : written)
        std::printf("%s\n", line.c_str());
}

} // namespace kv::cli
