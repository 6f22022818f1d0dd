#include "cli/CLIAdaptiveConvert.h"
#include "cli/CLICommon.h"
#include "cli/CLIRender.h"
#include "cli/CLITerrainInput.h"

#include "platform/FileIO.h"
#include "platform/OutputBatch.h"
#include "platform/Units.h"
#include "scenefiles/ModelExport.h"
#include "terrain/KVMesh.h"
#include "terrain/KVOpenGL.h"
#include "terrain/STLWriter.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace kv::cli {

const char* const ConvertHelp =
    "Usage: korvela3d-cli convert FILE --box L,T,R,B OUT [--exaggeration E] [--budget K]\n"
    "       [--base PERCENT|--no-base] [--print-size MM] [--base-mm T] [--feet|--meters]\n"
    "       [--render PNG [--view front|oblique|top]] [--drape IMAGE]\n"
    "       korvela3d-cli convert FILE OUT.stl [--cells C0,R0,C1,R1] (--max-error M | --triangles N)\n"
    "       [--exaggeration E] [--base PERCENT] [--print-size MM] [--base-mm T] [--feet|--meters]\n"
    "\n"
    "Converts the part of FILE's map under the box (map pixels: left, top, right, bottom,\n"
    "as the map is drawn, north up) into a 3D terrain with its solid base, as the window's\n"
    "\"Edit\" and \"Convert 3D\" do with the conversion dialog's defaults: exaggeration 2,\n"
    "a budget of 100 K triangles (K = 1024, 1 to 1000), a base 5 % of the elevation range.\n"
    "\n"
    "OUT by its extension:\n"
    "  .stl   a binary STL solid ready to print: closed, Z up, the floor at z = 0, the\n"
    "         south-west corner at the origin, in metres of real size, or with\n"
    "         --print-size MM in millimetres, scaled so the longer side is MM long.\n"
    "         --base-mm T makes the base T mm thick under the lowest point.\n"
    "  .txml  the whole scene (terrain and base meshes) as the window saves it.\n"
    "  .x     the meshes as a DirectX text file.\n"
    "  .obj, .ply, .glb  the meshes for today's 3D tools (Y up, in the scene's units).\n"
    "--drape IMAGE stretches the picture over the box (as the Overlay Editor's default fit\n"
    "does, unturned) and drapes it on the terrain: a .txml scene keeps it, a .glb embeds it,\n"
    "a .x or .obj names it and saves it beside as OUT's name with _texture.png; the --render\n"
    "picture shows it. .stl and .ply files cannot carry a picture.\n"
    "--render PNG also draws the converted scene (default lights) into a picture, the whole\n"
    "terrain in the frame, seen from above at 35 degrees (--view oblique, the default), level\n"
    "from the south (--view front) or straight down (--view top); it needs a display for OpenGL (xvfb-run will do). --no-base leaves the base\n"
    "out of the picture; a solid always has one. --feet or --meters picks the working\n"
    "units of the scene (the settings file's choice otherwise).\n"
    "The files are written together: when one of them cannot be, none is left behind.\n"
    "\n"
    "--max-error M or --triangles N mesh the raster's cells at full resolution, adaptively\n"
    "(the worst-fitting sample inserted first, until no sample is more than M working units\n"
    "from the mesh, or the mesh has N triangles), and write them as an STL solid (the\n"
    "adaptive path writes .stl only). --cells takes a box of cells as `grid` numbers them:\n"
    "columns from the west, rows from the north, 0-based, C1 and R1 exclusive; without it the\n"
    "whole raster. Void cells get no triangles; walls go down around them. The output line\n"
    "gives the mesh's measured maximum and RMS error.\n";


namespace {

std::string LowerExtension(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The print-ready solid as a binary STL file; returns the line that reports it.
std::string WritePrintSolid(const TTerrainSource& source, const TTerrainSettings& settings, TPrintOptions print,
                            const std::filesystem::path& out, const TTopoGrid& grid)
{
    const TTerrainSamples samples = SampleTerrain(source, settings.BudgetK);
    print.Exaggeration = settings.Exaggeration;
    print.BaseHeightPercent = settings.BaseHeightPercent;
    const TPrintSolid solid = BuildPrintSolid(samples, print);
    WriteSTLFile(out, solid);
    return out.string() + ": " + std::to_string(solid.TriangleCount()) + " triangles, " +
           std::to_string(samples.Counts.NX) + " x " + std::to_string(samples.Counts.NY) + " samples of " +
           std::to_string(grid.Cols()) + " x " + std::to_string(grid.Rows()) + " cells";
}

} // namespace

int RunConvert(const TArgs& args)
{
    std::vector<std::string_view> valued(std::begin(TerrainValuedOptions), std::end(TerrainValuedOptions));
    valued.insert(valued.end(), {"--print-size", "--base-mm", "--render", "--view", "--max-error", "--triangles", "--cells"});
    const TSplitArgs split = SplitArgs(args, valued);
    TTerrainRequest request;
    TPrintOptions print;
    std::optional<std::string> render;
    std::optional<TViewDirection> view;
    TAdaptiveRequest adaptive;
    for (const TOption& option : split.Options) {
        if (ApplyTerrainOption(option, request))
            continue;
        if (option.Name == "--print-size")
            print.PrintSizeMM = ParseNumberOption(option.Name, OptionValue(option), 1e-3, 1e6);
        else if (option.Name == "--base-mm")
            print.BaseMM = ParseNumberOption(option.Name, OptionValue(option), 1e-3, 1e5);
        else if (option.Name == "--render")
            render = OptionValue(option);
        else if (option.Name == "--view")
            view = ParseViewOption(option);
        else if (option.Name == "--max-error")
            adaptive.MaxError = ParseNumberOption(option.Name, OptionValue(option), 1e-6, 1e6);
        else if (option.Name == "--triangles")
            adaptive.Triangles = int64_t(ParseNumberOption(option.Name, OptionValue(option), 2, 2e9));
        else if (option.Name == "--cells")
            adaptive.Cells = OptionValue(option);
        else
            throw EUsageError{"unknown option '" + option.Name + "'"};
    }
    const TTerrainSettings& settings = request.Settings;
    const std::optional<TRect>& box = request.Box;
    const std::optional<std::string>& drape = request.Drape;
    if (split.Operands.size() != 2)
        throw EUsageError{"convert needs a FILE and an OUT"};
    if (adaptive.Wanted() || adaptive.Cells) {
        if (!adaptive.Wanted() || (adaptive.MaxError && adaptive.Triangles))
            throw EUsageError{"--cells goes with one of --max-error M and --triangles N"};
        if (box || drape || render)
            throw EUsageError{"--max-error and --triangles take --cells, not --box, --drape or --render"};
        if (LowerExtension(split.Operands[1]) != ".stl")
            throw EUsageError{"the adaptive mesh is written as .stl only, found '" + split.Operands[1] + "'"};
        if (!settings.DrawBase)
            throw EUsageError{"--no-base leaves an STL solid open; give --base-mm for a thin base instead"};
        ConvertAdaptive(split.Operands[0], split.Operands[1], adaptive, settings.Exaggeration,
                        settings.BaseHeightPercent, print, WorkingUnits(request.UseFeet).UseFeet);
        return 0;
    }
    if (!box)
        throw EUsageError{"convert needs --box L,T,R,B (map pixels)"};
    const std::filesystem::path out = split.Operands[1];
    const std::string extension = LowerExtension(out);
    const bool solidFile = extension == ".stl";
    if (!solidFile && ModelFormatOf(out) == mfUnknown)
        throw EUsageError{"OUT must end in .stl, .txml, .x, .obj, .ply or .glb, found '" + out.string() + "'"};
    const TModelFormat format = ModelFormatOf(out);
    const bool keepsPicture = format == mfXML || format == mfX || format == mfGLB || format == mfOBJ;
    if (drape && !keepsPicture)
        throw EUsageError{"--drape goes into .txml, .x, .glb and .obj files (and --render pictures); " +
                          out.filename().string() + " cannot keep the picture"};
    if (solidFile && !settings.DrawBase)
        throw EUsageError{"--no-base leaves an STL solid open; give --base-mm for a thin base instead"};
    if (render)
        CheckRenderPossible();
    // Every place written to is checked before any work; the files then go out as one batch, so
    // a failure anywhere (the model, its materials or pictures, the rendering) leaves none.
    CheckWritablePlace(out);
    if (render)
        CheckWritablePlace(*render);
    const TTerrainInput input = LoadTerrainBox(split.Operands[0], *box, WorkingUnits(request.UseFeet));
    const TTerrainSource& source = input.Source;
    TOutputBatch batch;
    std::vector<std::string> written;
    if (!solidFile) {
        // The scene as the window builds it, written by the scene-file writers.
        TGLBaseFrame scene;
        const TTerrainObjects objects = CreateTerrainObjects(scene);
        TConvertProgress progress;
        progress.ResetScene = [&] { scene.Reset(); };
        ConvertTerrain(source, settings, *objects.Terrain, *objects.Base, progress);
        if (drape)
            DrapePicture(*drape, input, *objects.Terrain);
        ExportModel(scene, out);
        written.push_back(out.string() + ": " + std::to_string(objects.Terrain->TriangleCount()) + " terrain and " +
                          std::to_string(objects.Base->TriangleCount()) + " base triangles of " +
                          std::to_string(input.Topo->Grid.Cols()) + " x " + std::to_string(input.Topo->Grid.Rows()) +
                          " cells");
    } else {
        written.push_back(WritePrintSolid(source, settings, print, out, input.Topo->Grid));
    }
    if (render) {
        TTerrainDressing dress;
        if (drape)
            dress = [&](TGLMesh& terrain) { DrapePicture(*drape, input, terrain); };
        RenderTerrain(source, settings, *render, dress, view.value_or(vdOblique));
        written.push_back(*render + ": the rendered scene");
    }
    batch.Commit();
    for (const std::string& line : written)
        std::printf("%s\n", line.c_str());
    return 0;
}

} // namespace kv::cli
