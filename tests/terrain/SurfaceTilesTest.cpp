/*
 * Tests cutting a print surface into tiles. Each tile, closed by CloseSurface, must be a closed,
 * outward solid; the tile footprints must meet edge to edge; and their plan areas and volumes must
 * add up to those of the uncut surface. The cases are an even surface sampled from hills and an
 * adaptive surface built from a synthetic raster with a NaN hole. The output is also checked by
 * admesh, and FewestTilesThatFit and CutIntoTiles are checked on bed sizes and tile counts.
 */
#include "terrain/SurfaceTiles.h"

#include "platform/KVError.h"
#include "support/AdmeshPeer.h"
#include "support/SyntheticTerrain.h"
#include "terrain/TerrainFixtures.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <unistd.h>

namespace kv {
namespace {

// Directed edges of the solid (corners told apart by position) not matched by exactly one opposite.
size_t BadEdges(const TPrintSolid& solid)
{
    // Gives each distinct corner position an id, so that coincident corners of neighbouring
    // triangles share one. emplace keeps an existing id, and a new id is the map's size before the
    // insert.
    std::map<std::array<float, 3>, int> ids;
    const auto id = [&](size_t at) {
        const std::array<float, 3> p{solid.Corners[at], solid.Corners[at + 1], solid.Corners[at + 2]};
        return ids.emplace(p, int(ids.size())).first->second;
    };
    std::map<std::pair<int, int>, int> edges;
    // Corners is flat: 9 floats, three corners, per triangle.
    for (size_t at = 0; at < solid.Corners.size(); at += 9) {
        const int corner[3] = {id(at), id(at + 3), id(at + 6)};
        for (int k = 0; k < 3; ++k)
            ++edges[{corner[k], corner[(k + 1) % 3]}];
    }
    size_t bad = 0;
    for (const auto& [edge, uses] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        // The bool adds 1 for each directed edge that lacks a single matching reverse.
        bad += uses != 1 || back == edges.end() || back->second != 1;
    }
    return bad;
}

double Volume(const TPrintSolid& solid)
{
    double volume = 0;
    for (size_t at = 0; at < solid.Corners.size(); at += 9) {
        const float* c = &solid.Corners[at];
        // The same signed tetrahedron volume as in the STL test: c[0..2], c[3..5] and c[6..8] are
        // the three corners.
        volume += (double(c[0]) * (double(c[4]) * c[8] - double(c[5]) * c[7]) -
                   double(c[1]) * (double(c[3]) * c[8] - double(c[5]) * c[6]) +
                   double(c[2]) * (double(c[3]) * c[7] - double(c[4]) * c[6])) /
                  6;
    }
    return volume;
}

struct TSurfaceCase {
    const char* Name;
    TPrintSurface Surface;
};

// An even surface whose cuts fall between samples, and an adaptive one with large triangles
// across the cuts and a void hole on one of them.
std::vector<TSurfaceCase> SurfaceCases()
{
    std::vector<TSurfaceCase> cases;
    // 41 x 28 hills at 10 m spacing give the even case.
    const auto grid = test::HillsGrid(41, 28);
    TTerrainSource source;
    source.Grid = grid.get();
    source.EastSpacing = 10;
    source.NorthSpacing = 10;
    TPrintOptions print;
    print.PrintSizeMM = 150;
    cases.push_back({"even hills", EvenPrintSurface(SampleTerrain(source, 1000), print)});
    TElevationRaster raster;
    raster.Width = 90;
    raster.Height = 70;
    raster.Cells = test::SyntheticTerrain(90, 70, 9, 300.0);
    // Blanks a disc of radius about 7.7 cells, centred on the raster's middle column, so the hole
    // lies on the west-east cut.
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 90; ++x)
            if ((x - 45) * (x - 45) + (y - 20) * (y - 20) < 60)
                raster.Cells[size_t(y) * 90 + size_t(x)] = std::numeric_limits<float>::quiet_NaN();
    cases.push_back({"adaptive with a hole",
                     AdaptivePrintSurface(BuildAdaptiveMesh(raster.View(), {8.0, 0, 1}), 70, 30, 30, print)});
    return cases;
}

// Projected area of a surface's triangles (each counter-clockwise from above, so positive).
double PlanArea(const TPrintSurface& surface)
{
    double area = 0;
    for (size_t t = 0; t < surface.TriangleCount(); ++t) {
        // Triangles holds indices into Vertices, which holds 3 floats per vertex.
        const float* a = &surface.Vertices[3 * surface.Triangles[3 * t]];
        const float* b = &surface.Vertices[3 * surface.Triangles[3 * t + 1]];
        const float* c = &surface.Vertices[3 * surface.Triangles[3 * t + 2]];
        // The z component of the edge cross product, halved, is the projected area; it is positive
        // for counter-clockwise triangles.
        area += ((double(b[0]) - a[0]) * (double(c[1]) - a[1]) - (double(b[1]) - a[1]) * (double(c[0]) - a[0])) / 2;
    }
    return area;
}

// A 2 x 2 cut gives four closed solids whose boxes meet edge to edge and cover the whole, and no
// piece of the surface is lost or doubled.
TEST(SurfaceTilesTest, TwoByTwoTilesAreClosedAndMeetEdgeToEdge)
{
    for (const TSurfaceCase& c : SurfaceCases()) {
        SCOPED_TRACE(c.Name);
        // The footprint of the uncut surface, against which the tile boxes are compared.
        const TSurfaceBox whole = FootprintOf(c.Surface.Vertices);
        const std::vector<TPrintSurface> tiles = CutIntoTiles(c.Surface, {2, 2});
        ASSERT_EQ(tiles.size(), 4u);
        std::array<TSurfaceBox, 4> boxes;
        double area = 0, volume = 0;
        for (size_t k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            ASSERT_GT(tiles[k].TriangleCount(), 0u);
            const TPrintSolid solid = CloseSurface(tiles[k]);
            EXPECT_EQ(BadEdges(solid), 0u);
            EXPECT_GT(Volume(solid), 0);
            volume += Volume(solid);
            boxes[k] = FootprintOf(solid.Corners);
            area += PlanArea(tiles[k]);
            // Source maps each tile triangle back to the index of the uncut triangle it came from,
            // so it must be in range.
            for (const int32_t source : tiles[k].Source)
                EXPECT_LT(size_t(source), c.Surface.TriangleCount());
        }
        // Triangles that cross a cut are split, so the areas match only up to rounding; hence the
        // relative tolerance.
        EXPECT_NEAR(area, PlanArea(c.Surface), 1e-6 * PlanArea(c.Surface));
        EXPECT_NEAR(volume, Volume(CloseSurface(c.Surface)), 1e-4 * volume);
        // Tile 0 north-west, 1 north-east, 2 south-west, 3 south-east.
        EXPECT_EQ(boxes[0].West, whole.West);
        EXPECT_EQ(boxes[0].North, whole.North);
        EXPECT_EQ(boxes[3].East, whole.East);
        EXPECT_EQ(boxes[3].South, whole.South);
        EXPECT_EQ(boxes[0].East, boxes[1].West);
        EXPECT_EQ(boxes[2].East, boxes[3].West);
        // Both west tiles must end at the same east edge, so the vertical cut is one straight
        // line.
        EXPECT_EQ(boxes[0].East, boxes[2].East);
        EXPECT_EQ(boxes[0].South, boxes[2].North);
        EXPECT_EQ(boxes[1].South, boxes[3].North);
        EXPECT_EQ(boxes[0].South, boxes[1].South);
        // The vertical cut falls halfway across the whole footprint.
        EXPECT_NEAR(boxes[0].East - whole.West, (whole.East - whole.West) / 2, 1e-4);
    }
}

// admesh, an independent STL checker, finds nothing to repair in any tile.
TEST(SurfaceTilesTest, AdmeshFindsNothingToRepairInTheTiles)
{
    if (!test::AdmeshInstalled())
        GTEST_SKIP() << "admesh is not installed (scripts/install-deps.sh installs it)";
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kv-tile-" + std::to_string(getpid()) + ".stl");
    for (const TSurfaceCase& c : SurfaceCases())
        for (const TPrintSurface& tile : CutIntoTiles(c.Surface, {2, 2})) {
            SCOPED_TRACE(c.Name);
            WriteSTLFile(file, CloseSurface(tile));
            const test::TAdmeshRun run = test::RunAdmesh(file);
            EXPECT_EQ(run.Status, 0);
            EXPECT_THAT(test::AdmeshRepairs(run.Report), testing::IsEmpty()) << run.Report;
        }
    std::filesystem::remove(file);
}

TEST(SurfaceTilesTest, TheBedTakesTheFewestTilesEitherWayRound)
{
    struct TCase {
        const char* Name;
        double Width, Depth, BedWidth, BedDepth;
        std::optional<TTiling> Expected;
    };
    // "fits turned" fits only when rotated (250 on the 260 side). "two across" needs 2 columns for
    // 300 on 220 while 200 fits in one row. A 1e6 side on a 100 bed would need 10000 tiles per
    // side, and no tiling is returned.
    const TCase cases[] = {
        {"fits whole", 200, 150, 220, 220, TTiling{1, 1}},
        {"fits turned", 250, 100, 120, 260, TTiling{1, 1}},
        {"two across", 300, 200, 220, 220, TTiling{2, 1}},
        {"squarer of equals", 400, 400, 210, 210, TTiling{2, 2}},
        {"too large for 100 x 100", 1e6, 1e6, 100, 100, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TTiling> tiling = FewestTilesThatFit(c.Width, c.Depth, c.BedWidth, c.BedDepth);
        ASSERT_EQ(tiling.has_value(), c.Expected.has_value());
        if (tiling) {
            EXPECT_EQ(tiling->Columns, c.Expected->Columns);
            EXPECT_EQ(tiling->Rows, c.Expected->Rows);
        }
    }
    // Zero columns and 101 columns are both refused with an error.
    EXPECT_THROW(CutIntoTiles(SurfaceCases()[0].Surface, {0, 2}), EKorvelaError);
    EXPECT_THROW(CutIntoTiles(SurfaceCases()[0].Surface, {101, 1}), EKorvelaError);
}

} // namespace
} // namespace kv
