/*
 * Runs the convert command, which turns part of an elevation file into a terrain mesh, a printable
 * solid or both. Options are sorted into a terrain request, print options, render and view
 * choices, an adaptive request and an output request. Conflicting or incomplete combinations are
 * rejected before any file is read. The cells are then read in one of three ways: a --cells box
 * read straight from the raster, the whole file for adaptive meshing, or the whole file cut by a
 * map-pixel --box. Each way yields a TTerrainBuild whose functions make the solid, surface and
 * scene on demand, and WriteTerrainOutputs writes every requested file from it.
 */
#include "cli/CLIAdaptiveConvert.h"
#include "cli/CLICommon.h"
#include "cli/CLIRender.h"
#include "cli/CLITerrainInput.h"
#include "cli/CLITerrainOutput.h"

#include "gdalio/KVElevationFile.h"
#include "platform/FileIO.h"
#include "platform/Units.h"
#include "scenefiles/ModelExport.h"
#include "terrain/KVMesh.h"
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
    "Usage: korvela3d-cli convert FILE OUT (--box L,T,R,B | --cells C0,R0,C1,R1) [--budget K]\n"
    "       korvela3d-cli convert FILE OUT [--cells C0,R0,C1,R1] (--max-error M | --triangles N)\n"
    "       and for both: [--exaggeration E] [--base PERCENT|--no-base] [--print-size MM]\n"
    "       [--base-mm T] [--feet|--meters] [--render PNG [--view front|oblique|top]]\n"
    "       [--color uniform|depth|slope] [--tiles NXxNY] [--bed WxD]\n"
    "       [--drape IMAGE [--drape-fit]] [--track FILE.gpx [--track-color RRGGBB] [--track-width MM]\n"
    "       [--track-height MM]]\n"
    "\n"
    "Converts the part of FILE's map under the box (map pixels: left, top, right, bottom,\n"
    "as the map is drawn, north up) into a 3D terrain with its solid base, as the window's\n"
    "\"Edit\" and \"Convert 3D\" do with the conversion dialog's defaults: exaggeration 2,\n"
    "a budget of 100 K triangles (K = 1024, 1 to 1000), a base 5 % of the elevation range.\n"
    "--cells takes a box of cells instead, as `grid` numbers them: columns from the west,\n"
    "rows from the north, 0-based, C1 and R1 exclusive; the even grid takes at most\n"
    "1500 x 1500 of them (the topo grid).\n"
    "\n"
    "--max-error M or --triangles N mesh the cells at full resolution (no size limit),\n"
    "adaptively: the worst-fitting sample inserted first, until no sample is more than M\n"
    "working units from the mesh, or the mesh has N triangles; without --cells the whole\n"
    "raster. Void cells get no triangles; the base's walls go down around them. The output\n"
    "lines give the mesh's measured maximum and RMS error against the cells.\n"
    "\n"
    "OUT by its extension:\n"
    "  .stl   a binary STL solid ready to print: closed, Z up, the floor at z = 0, the\n"
    "         south-west corner at the origin, in metres of real size, or with\n"
    "         --print-size MM in millimetres, scaled so the longer side is MM long.\n"
    "         --base-mm T makes the base T mm thick under the lowest point.\n"
    "  .3mf   the same solid as a 3MF package (the slicers' own format), its unit named\n"
    "         (millimetres with --print-size, else metres), with the terrain's colours\n"
    "         per triangle and the base in its own colour.\n"
    "  .txml  the whole scene (terrain and base meshes) as the window saves it.\n"
    "  .x     the meshes as a DirectX text file.\n"
    "  .obj, .ply, .glb  the meshes for today's 3D tools (Y up, in the scene's units).\n"
    "--drape IMAGE drapes the picture on the terrain: a .txml scene keeps it, a .glb embeds it,\n"
    "a .x or .obj names it and saves it beside as OUT's name with _texture.png; the --render\n"
    "picture shows it; a .3mf takes the picture's colour under each triangle. .stl and .ply\n"
    "files cannot carry a picture. A picture that knows where\n"
    "it lies (a GeoTIFF with a coordinate system, or a PNG, JPEG or TIFF with a world file\n"
    "(.pgw, .jgw, .tfw, .wld) and a .prj beside it) is warped onto the cells by its coordinates;\n"
    "where it does not reach, the terrain keeps its colour. Other pictures, and any picture\n"
    "with --drape-fit, are stretched over the box (as the Overlay Editor's default fit does).\n"
    "--track FILE.gpx puts the file's tracks and routes on the terrain: a line on the surface\n"
    "in the scene, the --render picture and a .glb (lines), in --track-color (default ff00ff),\n"
    "and a ridge on the .stl and .3mf solids, --track-width MM wide and --track-height MM high (default\n"
    "1 each; at least as wide as the solid's samples; an adaptive mesh follows it within its error).\n"
    "--render PNG also draws the converted scene (default lights) into a picture, the whole\n"
    "terrain in the frame, seen from above at 35 degrees (--view oblique, the default), level\n"
    "from the south (--view front) or straight down (--view top); it needs a display for\n"
    "OpenGL (xvfb-run will do).\n"
    "--color colours the terrain in every output: uniform (the default), depth (by height,\n"
    "as \"Color Faces\" with the depth bar) or slope (as \"Color By Slope\").\n"
    "--tiles NXxNY cuts a solid into NX tiles west to east and NY north to south, each a\n"
    "closed solid in place, so the printed tiles fit together: OUT_r_c.stl (row r from the\n"
    "north, column c from the west, from 1), or one object per tile in a .3mf. --bed WxD\n"
    "(mm) refuses tiles (or a whole solid) that do not fit a bed of W x D mm either way\n"
    "round, and names a tiling that would.\n"
    "--no-base leaves the base out of the scene; a solid always has one. --feet or --meters\n"
    "picks the working units of the scene (the settings file's choice otherwise).\n"
    "The files are written together: when one of them cannot be, none is left behind.\n";

namespace {

// --color: how the terrain is coloured.
TTerrainColoring ParseColoringOption(const std::string& text)
{
    // The match is exact and case-sensitive, so "Depth" is rejected.
    if (text == "uniform")
        return tcUniform;
    if (text == "depth")
        return tcDepth;
    if (text == "slope")
        return tcSlope;
    throw EUsageError{"--color takes uniform, depth or slope, found '" + text + "'"};
}

// "AxB": two numbers within [low, high], for --tiles and --bed.
std::pair<double, double> ParseSizeOption(const std::string& option, const std::string& text, double low, double high)
{
    // The text is split at the first 'x' or 'X'. For example "3x2" gives 3 and 2, and each half is
    // range-checked on its own.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        throw EUsageError{option + " takes two numbers as AxB, found '" + text + "'"};
    return {ParseNumberOption(option, text.substr(0, x), low, high),
            ParseNumberOption(option, text.substr(x + 1), low, high)};
}

// Lower-cases the extension so "OUT.STL" is recognised like "out.stl".
std::string LowerExtension(const std::filesystem::path& file)
{
    // Each char goes through unsigned char before tolower, because passing a negative char value
    // to tolower is undefined.
    std::string extension = file.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The even grid of a topo grid's cells: the window's conversion with the dialog's settings.
TTerrainBuild EvenTerrainBuild(const TDEMArray& dem, TTerrainInput input, const TTerrainSettings& settings,
                               const TPrintOptions& print, const TDressingRequest& dressing)
{
    // The input is moved into a shared_ptr so the three functions below share one copy, and it
    // stays alive after this function returns.
    auto shared = std::make_shared<TTerrainInput>(std::move(input));
    // The drape and track dressings are prepared once from the file and the cells and shared by
    // every output. This is the only place `dem` is read.
    const auto dressings =
        std::make_shared<const TTerrainDressings>(PrepareDressings(dressing, dem, shared->Cells, shared->Ground()));
    TTerrainBuild build;
    // The build's size is the topo grid's columns and rows, the even grid the meshes are sampled
    // from.
    build.Cols = shared->Topo->Grid.Cols();
    build.Rows = shared->Topo->Grid.Rows();
    // The solid samples the terrain to the triangle budget, copies the print options with the
    // dialog's exaggeration and base percent, and adds the track ridge only when tracks were
    // given. Its text reads like "204800 triangles, 320 x 320 samples".
    build.Solid = [shared, settings, print, dressings] {
        const TTerrainSamples samples = SampleTerrain(shared->Source, settings.BudgetK);
        TPrintOptions options = print;
        options.Exaggeration = settings.Exaggeration;
        options.BaseHeightPercent = settings.BaseHeightPercent;
        // The ridge is held in a local so the pointer passed to BuildPrintSolid stays valid for
        // the whole call.
        const TTrackRidge ridge = dressings->Ridge();
        TPrintSolid solid = BuildPrintSolid(samples, options, dressings->HasTracks() ? &ridge : nullptr);
        const std::string text = std::to_string(solid.TriangleCount()) + " triangles, " +
                                 std::to_string(samples.Counts.NX) + " x " + std::to_string(samples.Counts.NY) +
                                 " samples";
        return std::pair(std::move(solid), text);
    };
    // The surface is sampled and scaled just like the solid, but here tracks are raised into the
    // surface itself instead of being built as a separate ridge.
    build.Surface = [shared, settings, print, dressings] {
        const TTerrainSamples samples = SampleTerrain(shared->Source, settings.BudgetK);
        TPrintOptions options = print;
        options.Exaggeration = settings.Exaggeration;
        options.BaseHeightPercent = settings.BaseHeightPercent;
        TPrintSurface surface = EvenPrintSurface(samples, options);
        if (dressings->HasTracks())
            RaiseRidge(surface, samples, dressings->Ridge(), options);
        return std::pair(std::move(surface),
                         std::to_string(samples.Counts.NX) + " x " + std::to_string(samples.Counts.NY) + " samples");
    };
    // The scene is converted into the given terrain and base objects, then dressed with the drape
    // or track. Dressing after ConvertTerrain means it works on the finished terrain.
    build.Scene = [shared, settings, dressings](TGLBaseFrame& scene, const TTerrainObjects& objects) {
        TConvertProgress progress;
        // The reset captures `scene` by reference, so it is only usable while this call runs.
        progress.ResetScene = [&] { scene.Reset(); };
        ConvertTerrain(shared->Source, settings, *objects.Terrain, *objects.Base, progress);
        dressings->Dress(scene, *objects.Terrain);
    };
    return build;
}

} // namespace

int RunConvert(const TArgs& args)
{
    // The valued options are the shared terrain options plus convert's own, so SplitArgs knows
    // which ones consume the next argument.
    std::vector<std::string_view> valued(std::begin(TerrainValuedOptions), std::end(TerrainValuedOptions));
    valued.insert(valued.end(), {"--print-size", "--base-mm", "--render", "--view", "--max-error", "--triangles",
                                 "--cells", "--color", "--tiles", "--bed"});
    const TSplitArgs split = SplitArgs(args, valued);
    TTerrainRequest request;
    TPrintOptions print;
    std::optional<std::string> render;
    std::optional<std::string> cells;
    std::optional<TViewDirection> view;
    TAdaptiveRequest adaptive;
    TOutputRequest output;
    for (const TOption& option : split.Options) {
        // Shared terrain options (box, exaggeration, budget, base, drape, track, units) are taken
        // by ApplyTerrainOption first; only the rest reach convert's own checks.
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
            cells = OptionValue(option);
        else if (option.Name == "--color")
            output.Coloring = ParseColoringOption(OptionValue(option));
        else if (option.Name == "--tiles") {
            // Tile counts must be whole: for "2.5x3" the 2.5 becomes 2 in the int32_t, the
            // comparison with 2.5 fails, and the option is rejected.
            const auto [columns, rows] = ParseSizeOption(option.Name, OptionValue(option), 1, 100);
            output.TileColumns = int32_t(columns);
            output.TileRows = int32_t(rows);
            if (columns != output.TileColumns || rows != output.TileRows)
                throw EUsageError{"--tiles takes whole numbers of tiles, found " + OptionValue(option)};
        } else if (option.Name == "--bed")
            output.BedMM = ParseSizeOption(option.Name, OptionValue(option), 1, 1e4);
        else
            throw EUsageError{"unknown option '" + option.Name + "'"};
    }
    const TTerrainSettings& settings = request.Settings;
    const std::optional<TRect>& box = request.Box;
    const TDressingRequest& dressing = request.Dressing;
    const std::optional<std::string>& drape = dressing.Drape;
    if (split.Operands.size() != 2)
        throw EUsageError{"convert needs a FILE and an OUT"};
    // Adaptive meshing stops at a single limit, either an error bound or a triangle count, never
    // both.
    if (adaptive.MaxError && adaptive.Triangles)
        throw EUsageError{
            "--max-error M and --triangles N are two limits; give one of --max-error M and --triangles N"};
    // --box and --cells are two ways to pick the same cells, so only one may be given.
    if (box && cells)
        throw EUsageError{"--box (map pixels) and --cells (cells) are two boxes; give one of them"};
    // Adaptive meshing works on raw cells, so it accepts --cells or the whole raster but not a
    // map-pixel box.
    if (adaptive.Wanted() && box)
        throw EUsageError{"--max-error and --triangles take --cells, not --box"};
    // The even grid needs a box of some kind; only the adaptive path may fall back to the whole
    // raster.
    if (!adaptive.Wanted() && !box && !cells)
        throw EUsageError{"convert needs --box L,T,R,B (map pixels) or --cells C0,R0,C1,R1"};
    const std::filesystem::path out = split.Operands[1];
    // .stl and .3mf are recognised here by extension; every other output type must be a format
    // ModelFormatOf knows.
    const bool solidFile = LowerExtension(out) == ".stl" || LowerExtension(out) == ".3mf";
    if (!solidFile && ModelFormatOf(out) == mfUnknown)
        throw EUsageError{"OUT must end in .stl, .3mf, .txml, .x, .obj, .ply or .glb, found '" + out.string() + "'"};
    const TModelFormat format = ModelFormatOf(out);
    // Only these formats can carry a draped picture: .txml, .x, .glb, .obj and .3mf, the last as
    // per-triangle colours.
    const bool keepsPicture =
        format == mfXML || format == mfX || format == mfGLB || format == mfOBJ || LowerExtension(out) == ".3mf";
    if (drape && !keepsPicture)
        throw EUsageError{"--drape goes into .3mf, .txml, .x, .glb and .obj files (and --render pictures); " +
                          out.filename().string() + " cannot keep the picture"};
    // --drape-fit only changes how a drape is laid on, so it is meaningless without --drape.
    if (dressing.DrapeFit && !drape)
        throw EUsageError{"--drape-fit goes with --drape IMAGE"};
    // A drape and --color both decide the terrain's colours, so --color must stay at its uniform
    // default when a drape is given.
    if (drape && output.Coloring != tcUniform)
        throw EUsageError{"--drape and --color both colour the terrain; give one of them"};
    // A printed solid must be closed, so it needs its base; --base-mm gives a thin one instead.
    if (solidFile && !settings.DrawBase)
        throw EUsageError{"--no-base leaves a printed solid open; give --base-mm for a thin base instead"};
    // A tile grid of more than one tile, or a bed size, only applies to printed solids.
    if (!solidFile && (output.TileColumns * output.TileRows > 1 || output.BedMM))
        throw EUsageError{"--tiles and --bed cut printed solids; OUT must end in .stl or .3mf"};
    // Rendering needs OpenGL, so its availability is checked before any file is read.
    if (render)
        CheckRenderPossible();
    // Every place written to is checked before any work; the files then go out as one batch, so
    // a failure anywhere (the model, its materials or pictures, the rendering) leaves none.
    CheckWritablePlace(out);
    if (render)
        CheckWritablePlace(*render);
    // The working units come from --feet or --meters when given, otherwise from the settings file.
    const TUnits units = WorkingUnits(request.UseFeet);
    TDEMArray dem;
    TTerrainBuild build;
    if (cells) {
        // Only the box's cells are read, at full resolution.
        const std::unique_ptr<TRasterSource> raster = OpenElevationRaster(split.Operands[0]);
        // The cell box is parsed and checked against the raster's own columns and rows.
        const TCellBox box = ParseCellsOption(*cells, raster->Cols(), raster->Rows());
        // The even grid's 1500 x 1500 limit is enforced only here; the adaptive path takes any
        // size.
        if (!adaptive.Wanted())
            CheckEvenGridBox(box);
        raster->ReadBox(box, dem, TerminalProgress("reading"));
        // After ReadBox, `dem` holds only the box's cells, so the box relative to `dem` is all of
        // it, starting at 0,0.
        const TCellBox read{0, 0, dem.Cols(), dem.Rows()};
        if (adaptive.Wanted())
            build = AdaptiveTerrainBuild(std::move(dem), read, adaptive, settings, print, units, dressing, solidFile);
        else
            build = EvenTerrainBuild(dem, TerrainInputFromCells(dem, read, units), settings, print, dressing);
    } else if (adaptive.Wanted()) {
        // Adaptive meshing without --cells reads and meshes the whole raster.
        LoadElevationFile(split.Operands[0], dem, TerminalProgress("reading"));
        const TCellBox whole{0, 0, dem.Cols(), dem.Rows()};
        build = AdaptiveTerrainBuild(std::move(dem), whole, adaptive, settings, print, units, dressing, solidFile);
    } else {
        LoadElevationFile(split.Operands[0], dem, TerminalProgress("reading"));
        // The map-pixel box is turned into topo-grid cells by TerrainInputFromBox, which works in
        // the working units.
        build = EvenTerrainBuild(dem, TerrainInputFromBox(dem, *box, units), settings, print, dressing);
    }
    output.Render = render;
    // The view defaults to oblique, as in the help text.
    output.View = view.value_or(vdOblique);
    // The solid's unit is millimetres when --print-size scales it to a print, and metres of real
    // size otherwise.
    output.SolidUnit = print.PrintSizeMM ? "millimeter" : "meter";
    // Every output (model, pictures, render, tiles) is written here, after all the checks above
    // have passed.
    WriteTerrainOutputs(build, out, output);
    return 0;
}

} // namespace kv::cli
