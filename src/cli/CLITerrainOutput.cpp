/*
 * Writes a built terrain to OUT and, when asked, draws it. When ModelFormatOf does not know OUT's
 * extension as a model format, the printed solid is written, whole or cut into tiles, as one 3MF
 * file or as STL files; otherwise the scene's meshes are exported. Each call of the fill lambda
 * builds a fresh scene through build.Scene and colours its terrain. The 3MF colours, the exported
 * model and the drawing therefore each get their own scene. The files go through one TOutputBatch,
 * and the summary lines are printed only after it commits.
 */
#include "cli/CLITerrainOutput.h"

#include "cli/CLIRender.h"
#include "platform/KVError.h"
#include "platform/OutputBatch.h"
#include "scenefiles/ModelExport.h"
#include "terrain/PrintColors.h"
#include "terrain/SurfaceTiles.h"
#include "terrain/TerrainColoring.h"
#include "terrain/ThreeMFWriter.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace kv::cli {

namespace {

bool Is3MF(const std::filesystem::path& file)
{
    // The extension is compared in lower case, so "hill.3MF" counts.
    std::string extension = file.extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".3mf";
}

void ColorTerrain(TGLMesh& terrain, TTerrainColoring coloring)
{
    TColorBar bar;
    // tcUniform leaves the colour that build.Scene gave the terrain.
    if (coloring == tcDepth) {
        ResetDepthBar(bar);
        ColorFaces(terrain, bar);
    } else if (coloring == tcSlope) {
        ResetSlopeBar(bar);
        ColorBySlope(terrain, bar);
    }
}

// OUT_r_c: the tile's row from the north and column from the west, from 1.
std::filesystem::path TileFile(const std::filesystem::path& out, int32_t row, int32_t column)
{
    // Example: OUT hill.stl, row 0, column 1 gives hill_1_2.stl in the same folder.
    std::filesystem::path file = out;
    file.replace_filename(out.stem().string() + "_" + std::to_string(row + 1) + "_" + std::to_string(column + 1) +
                          out.extension().string());
    return file;
}

std::string Millimetres(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Refuses a print whose tiles (of a print width x depth in millimetres) do not fit the bed, naming
// a tiling that would.
void CheckBed(double width, double depth, const TTiling& tiling, const std::pair<double, double>& bed)
{
    // Tiles share the print evenly: 300 x 200 mm in 2 columns and 1 row gives tiles of 150 x 200
    // mm.
    const double tileWidth = width / tiling.Columns, tileDepth = depth / tiling.Rows;
    if (TileFitsBed(tileWidth, tileDepth, bed.first, bed.second))
        return;
    const std::string message = (tiling.Columns * tiling.Rows == 1 ? "The print of " : "Tiles of ") +
                                Millimetres(tileWidth) + " x " + Millimetres(tileDepth) + " mm do" +
                                (tiling.Columns * tiling.Rows == 1 ? "es" : "") + " not fit the bed of " +
                                Millimetres(bed.first) + " x " + Millimetres(bed.second) + " mm";
    // This is reached only when the tiles do not fit; the message then suggests the tiling that
    // FewestTilesThatFit finds.
    const std::optional<TTiling> fits = FewestTilesThatFit(width, depth, bed.first, bed.second);
    if (!fits)
        throw EKorvelaError(message + ", and no tiling of up to 100 x 100 tiles would.");
    throw EKorvelaError(message + "; --tiles " + std::to_string(fits->Columns) + "x" + std::to_string(fits->Rows) +
                        " would (tiles of " + Millimetres(width / fits->Columns) + " x " +
                        Millimetres(depth / fits->Rows) + " mm).");
}

// One closed solid to write, with its object name for a 3MF file: the whole print (File is OUT) or
// one tile.
struct TSolidPart {
    std::string Name;
    std::filesystem::path File; // the STL file of a tile
    TPrintSolid Solid;
};

} // namespace

void WriteTerrainOutputs(const TTerrainBuild& build, const std::filesystem::path& out, const TOutputRequest& request)
{
    const std::string cells =
        " of " + std::to_string(build.Cols) + " x " + std::to_string(build.Rows) + " cells" + build.Fidelity;
    const auto fill = [&](TGLBaseFrame& scene) {
        const TTerrainObjects objects = CreateTerrainObjects(scene);
        build.Scene(scene, objects);
        ColorTerrain(*objects.Terrain, request.Coloring);
        return objects;
    };
    // A failure anywhere (the model, its materials or pictures, the drawing) leaves no file.
    TOutputBatch batch;
    std::vector<std::string> written;
    if (ModelFormatOf(out) == mfUnknown) {
        // The printed solid, whole or in tiles.
        std::vector<TSolidPart> parts;
        std::string text;
        const TTiling tiling{request.TileColumns, request.TileRows};
        // Footprints are measured in millimetres for the bed: with "meter", a side of 0.25 m
        // becomes 250 mm.
        const double toMM = request.SolidUnit == "millimeter" ? 1.0 : 1000.0;
        if (tiling.Columns * tiling.Rows == 1) {
            auto [solid, what] = build.Solid();
            if (request.BedMM) {
                const TSurfaceBox box = FootprintOf(solid.Corners);
                CheckBed((box.East - box.West) * toMM, (box.North - box.South) * toMM, tiling, *request.BedMM);
            }
            parts.push_back({"Terrain", out, std::move(solid)});
            text = what;
        } else {
            // Tiles are cut from the open top surface, and each tile is closed on its own
            // afterwards.
            auto [surface, what] = build.Surface();
            if (request.BedMM) {
                const TSurfaceBox box = FootprintOf(surface.Vertices);
                CheckBed((box.East - box.West) * toMM, (box.North - box.South) * toMM, tiling, *request.BedMM);
            }
            const std::vector<TPrintSurface> tiles = CutIntoTiles(surface, tiling);
            surface = {};
            for (int32_t r = 0; r < tiling.Rows; ++r)
                for (int32_t c = 0; c < tiling.Columns; ++c) {
                    // Tiles are stored row by row: with 3 columns, row 1, column 2 is tile 5.
                    const TPrintSurface& tile = tiles[size_t(r * tiling.Columns + c)];
                    const std::string name = "Tile " + std::to_string(r + 1) + "_" + std::to_string(c + 1);
                    // A tile of nothing but voids is reported and dropped, so parts can hold fewer
                    // entries than there are tiles.
                    if (tile.TriangleCount() == 0)
                        written.push_back(name + ": nothing but voids, not written");
                    else
                        parts.push_back({name, TileFile(out, r, c), CloseSurface(tile)});
                }
            text =
                what + ", cut into " + std::to_string(tiling.Columns) + " x " + std::to_string(tiling.Rows) + " tiles";
        }
        if (Is3MF(out)) {
            TGLBaseFrame scene;
            const TTerrainObjects objects = fill(scene);
            // The scene is built here only for its colours; SolidColors maps the coloured
            // terrain's triangles and the base's colour onto each part.
            const std::vector<TColorTriple> surfaceColors = PrintedTriangleColors(*objects.Terrain);
            const uint32_t baseColor = objects.Base->GetColor();
            std::vector<T3MFPart> models;
            int64_t triangles = 0;
            for (const TSolidPart& part : parts) {
                // The models point at the solids in parts, which is not changed again before
                // Write3MFFile reads them.
                models.push_back({part.Name, &part.Solid, SolidColors(part.Solid, surfaceColors, baseColor)});
                triangles += part.Solid.TriangleCount();
            }
            Write3MFFile(out, models, request.SolidUnit);
            written.push_back(out.string() + ": " + text + cells + ", " + std::to_string(models.size()) +
                              (models.size() == 1 ? " object of " : " objects of ") + std::to_string(triangles) +
                              " coloured triangles");
        } else if (parts.size() == 1 && tiling.Columns * tiling.Rows == 1) {
            WriteSTLFile(out, parts[0].Solid);
            written.push_back(out.string() + ": " + text + cells);
        } else {
            // A tiled print writes each part to its own TileFile, even when voids leave only one
            // tile.
            for (const TSolidPart& part : parts) {
                WriteSTLFile(part.File, part.Solid);
                written.push_back(part.File.string() + ": " + std::to_string(part.Solid.TriangleCount()) +
                                  " triangles, a tile of " + text + cells);
            }
        }
    } else {
        TGLBaseFrame scene;
        const TTerrainObjects objects = fill(scene);
        ExportModel(scene, out);
        written.push_back(out.string() + ": " + std::to_string(objects.Terrain->TriangleCount()) + " terrain and " +
                          std::to_string(objects.Base->TriangleCount()) + " base triangles" + cells);
    }
    if (request.Render) {
        // The drawing gets a fresh scene from fill, not the one used for the model.
        RenderScene([&](TGLBaseFrame& scene) { fill(scene); }, *request.Render, request.View);
        written.push_back(*request.Render + ": the rendered scene");
    }
    // Nothing is printed before the commit, so a failure leaves no summary lines on stdout.
    batch.Commit();
    for (const std::string& line : written)
        std::printf("%s\n", line.c_str());
}

} // namespace kv::cli
