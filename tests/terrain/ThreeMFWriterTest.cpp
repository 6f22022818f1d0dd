/*
 * Tests writing 3MF packages: even, adaptive, tiled and scene solids go through Write3MFFile or
 * WriteScene3MF and are read back with Read3MF. The read-back is checked for unit, object names,
 * closure, corners to the bit and per-corner colours. SolidColors maps each solid triangle's
 * Source index to a scene colour, or to the base colour when it has none. Mismatched colour lists
 * and scenes without a terrain or base must be refused with an error.
 */
#include "terrain/ThreeMFWriter.h"

#include "platform/KVError.h"
#include "support/SyntheticTerrain.h"
#include "support/ThreeMFReadBack.h"
#include "terrain/AdaptiveSolid.h"
#include "terrain/KVOpenGL.h"
#include "terrain/PrintColors.h"
#include "terrain/SceneSolid.h"
#include "terrain/SurfaceTiles.h"
#include "terrain/TerrainColoring.h"
#include "terrain/TerrainFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <unistd.h>

namespace kv {
namespace {

std::filesystem::path ScratchFile(const char* name)
{
    // The process id and the case name keep each test's scratch file apart.
    return std::filesystem::temp_directory_path() / ("kv-3mf-" + std::to_string(getpid()) + "-" + name + ".3mf");
}

TTerrainSamples HillSamples(const TTopoGrid& grid)
{
    TTerrainSource source;
    source.Grid = &grid;
    source.EastSpacing = 10;
    source.NorthSpacing = 12;
    return SampleTerrain(source, 1000);
}

// 40 x 30 hills. HillSamples spaces them 10 m east and 12 m north.
std::unique_ptr<TTopoGrid> Hills()
{
    auto grid = std::make_unique<TTopoGrid>();
    for (int32_t c = 0; c < 40; ++c)
        for (int32_t r = 0; r < 30; ++r)
            grid->Set(c, r, 300 + 40 * std::sin(c * 0.3) * std::cos(r * 0.2) + r);
    grid->SetSize(40, 30);
    return grid;
}

// A surface colour per scene triangle; every third has three different corners.
std::vector<TColorTriple> SceneColors(size_t count)
{
    std::vector<TColorTriple> colors(count);
    for (size_t t = 0; t < count; ++t) {
        // Scatters the colours across 24 bits so that neighbouring triangles differ.
        const uint32_t c = uint32_t(t * 2654435761u) & 0xFFFFFF;
        // Triangles with t % 3 nonzero get one colour on all corners. The rest flip the low byte
        // on the second corner and the high byte on the third.
        colors[t] = t % 3 ? TColorTriple{{c, c, c}} : TColorTriple{{c, c ^ 0x0000FF, c ^ 0xFF0000}};
    }
    return colors;
}

// The colour given to triangles without a scene source, checked on the floor below.
constexpr uint32_t Base = 0x2040C0;

// The package as lib3mf reads it: the solid's triangles, corners and colours, closed and oriented.
TEST(ThreeMFWriterTest, Lib3mfReadsTheClosedColouredSolid)
{
    const auto grid = Hills();
    TPrintOptions print;
    print.PrintSizeMM = 120;
    TElevationRaster raster;
    raster.Width = 80;
    raster.Height = 60;
    raster.Cells = test::SyntheticTerrain(80, 60, 5, 200.0);
    const TAdaptiveMesh adaptive = BuildAdaptiveMesh(raster.View(), {2.0, 0, 1});
    struct TCase {
        const char* Name;
        TPrintSolid Solid;
        size_t SceneTriangles;
        bool Colored;
        const char* Unit;
    };
    const TTerrainSamples samples = HillSamples(*grid);
    // The even solid's top has two triangles per cell, one scene triangle each.
    const size_t evenScene = 2 * size_t(samples.Counts.NX - 1) * size_t(samples.Counts.NY - 1);
    TCase cases[] = {
        {"even, millimetres, coloured", BuildPrintSolid(samples, print), evenScene, true, "millimeter"},
        {"adaptive, metres, coloured", BuildAdaptivePrintSolid(adaptive, 60, 30, 30, {}), adaptive.TriangleCount(),
         true, "meter"},
        {"even, no colours", BuildPrintSolid(samples, {}), evenScene, false, "meter"},
    };
    const std::filesystem::path file = ScratchFile("solid");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TColorTriple> colors;
        if (c.Colored)
            colors = SolidColors(c.Solid, SceneColors(c.SceneTriangles), Base);
        // A part holds a name, a pointer to the solid and its colours; an empty colour list writes
        // the part uncoloured.
        const T3MFPart parts[] = {{"Terrain", &c.Solid, colors}};
        Write3MFFile(file, parts, c.Unit);
        const test::T3MFReadBack back = test::Read3MF(file);
        EXPECT_EQ(back.Unit, c.Unit);
        EXPECT_EQ(back.Warnings, 0u);
        ASSERT_EQ(back.Meshes.size(), 1u);
        const test::T3MFMesh& mesh = back.Meshes[0];
        EXPECT_EQ(mesh.Name, "Terrain");
        ASSERT_EQ(int64_t(mesh.Triangles.size()), c.Solid.TriangleCount());
        EXPECT_EQ(test::UnpairedEdges(mesh.Triangles), 0u);
        EXPECT_TRUE(mesh.ManifoldAndOriented);
        size_t moved = 0, wrongColors = 0;
        for (size_t t = 0; t < mesh.Triangles.size(); ++t)
            for (size_t k = 0; k < 3; ++k) {
                // Read-back triangles index a shared vertex list. They are compared with the
                // solid's flat corners at 9t + 3k, so the triangle and corner order must be
                // preserved.
                const std::array<float, 3>& v = mesh.Vertices[mesh.Triangles[t][k]];
                const float* corner = c.Solid.Corners.data() + 9 * t + 3 * k;
                moved += v[0] != corner[0] || v[1] != corner[1] || v[2] != corner[2];
                if (c.Colored)
                    wrongColors += mesh.Colors[t][k] != colors[t].Color[k];
            }
        EXPECT_EQ(moved, 0u) << "corners must read back to the bit";
        EXPECT_EQ(wrongColors, 0u);
        if (c.Colored) {
            ASSERT_EQ(mesh.Colors.size(), mesh.Triangles.size());
            EXPECT_EQ(mesh.Colors.back()[0], Base) << "the floor takes the base colour";
        } else {
            EXPECT_TRUE(mesh.Colors.empty());
        }
    }
    std::filesystem::remove(file);
}

// Tiles go into one package as objects of their own, each closed, named by row and column.
TEST(ThreeMFWriterTest, TilesAreObjectsOfOnePackage)
{
    const auto grid = Hills();
    // 3 columns by 2 rows give the six tiles checked below.
    const std::vector<TPrintSurface> tiles = CutIntoTiles(EvenPrintSurface(HillSamples(*grid), {}), {3, 2});
    std::vector<TPrintSolid> solids;
    for (const TPrintSurface& tile : tiles)
        solids.push_back(CloseSurface(tile));
    // The parts point into solids, so solids is filled completely first; a later push_back could
    // move its elements.
    std::vector<T3MFPart> parts;
    for (size_t k = 0; k < solids.size(); ++k)
        parts.push_back({"Tile " + std::to_string(k), &solids[k], {}});
    const std::filesystem::path file = ScratchFile("tiles");
    Write3MFFile(file, parts, "meter");
    const test::T3MFReadBack back = test::Read3MF(file);
    ASSERT_EQ(back.Meshes.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(back.Meshes[k].Name, "Tile " + std::to_string(k));
        EXPECT_EQ(int64_t(back.Meshes[k].Triangles.size()), solids[k].TriangleCount());
        EXPECT_EQ(test::UnpairedEdges(back.Meshes[k].Triangles), 0u);
    }
    std::filesystem::remove(file);
}

TEST(ThreeMFWriterTest, ColoursFollowTheSourcesAndRefuseAForeignTerrain)
{
    TPrintSolid solid;
    solid.Corners.resize(9 * 3);
    // Source 1 takes surface[1], -1 takes the base colour 9, and 0 takes surface[0].
    solid.Source = {1, -1, 0};
    const TColorTriple surface[] = {{{1, 2, 3}}, {{4, 4, 4}}};
    const std::vector<TColorTriple> colors = SolidColors(solid, surface, 9);
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0], surface[1]);
    EXPECT_EQ(colors[1], (TColorTriple{{9, 9, 9}}));
    EXPECT_EQ(colors[2], surface[0]);
    // With a single surface colour, Source 1 has nothing to map to, so the call is refused.
    EXPECT_THAT([&] { SolidColors(solid, std::span(surface, 1), 9); },
                testing::ThrowsMessage<EKorvelaError>(testing::HasSubstr("does not match the scene's terrain")));
    // One colour triple for three triangles must make ThreeMFBytes refuse the part.
    const T3MFPart wrong[] = {{"Terrain", &solid, {{}}}};
    EXPECT_THROW(ThreeMFBytes(wrong, "meter"), EKorvelaError);
}

// The window's export: the scene's terrain closed down to its base's floor, north up the y axis, in
// the scene's lengths, with the colours the viewer shows; a scene without a terrain is refused.
TEST(ThreeMFWriterTest, TheScenesTerrainBecomesAClosedSolid)
{
    const auto grid = Hills();
    TTerrainSource source;
    source.Grid = grid.get();
    source.EastSpacing = 10;
    source.NorthSpacing = 12;
    TGLFrame frame;
    const TTerrainObjects objects = CreateTerrainObjects(frame);
    ConvertTerrain(source, {}, *objects.Terrain, *objects.Base);
    TColorBar bar;
    ResetSlopeBar(bar);
    // Colouring by slope makes the scene's colours vary across the terrain.
    ColorBySlope(*objects.Terrain, bar);
    const std::filesystem::path file = ScratchFile("scene");
    WriteScene3MF(*objects.Terrain, *objects.Base, file, "foot");
    const test::T3MFReadBack back = test::Read3MF(file);
    EXPECT_EQ(back.Unit, "foot");
    ASSERT_EQ(back.Meshes.size(), 1u);
    const test::T3MFMesh& mesh = back.Meshes[0];
    EXPECT_EQ(test::UnpairedEdges(mesh.Triangles), 0u);
    EXPECT_TRUE(mesh.ManifoldAndOriented);
    const int32_t top = objects.Terrain->TriangleCount();
    // The read-back solid must have more than twice as many triangles as the scene's top. The
    // colour loop reads its first top triangles as the scene's faces, in order.
    ASSERT_GT(mesh.Triangles.size(), 2 * size_t(top));
    const std::vector<TColorTriple> colors = PrintedTriangleColors(*objects.Terrain);
    size_t wrong = 0;
    for (int32_t t = 0; t < top; ++t)
        for (size_t k = 0; k < 3; ++k)
            wrong += mesh.Colors[size_t(t)][k] != (colors[size_t(t)].Color[k] & 0xFFFFFF);
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(mesh.Colors.back()[0], objects.Base->GetColor() & 0xFFFFFF);
    // The scene's north-west corner (smallest x, -z) is the solid's north-west: largest y.
    const Vector3D northWest = objects.Terrain->Vertices.Get(0);
    std::array<float, 3> low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    for (const auto& v : mesh.Vertices)
        for (size_t k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], v[k]);
            high[k] = std::max(high[k], v[k]);
        }
    EXPECT_EQ(low[2], 0.0f);
    EXPECT_FLOAT_EQ(high[1], float(-northWest.z));
    // 40 columns at 10 m span 390 m, and 30 rows at 12 m span 348 m.
    EXPECT_FLOAT_EQ(high[0] - low[0], float(39 * 10));
    EXPECT_FLOAT_EQ(high[1] - low[1], float(29 * 12));

    TGLMesh empty;
    // An empty terrain mesh and an empty base mesh are each refused.
    EXPECT_THROW(WriteScene3MF(empty, *objects.Base, file, "meter"), EKorvelaError);
    EXPECT_THROW(WriteScene3MF(*objects.Terrain, empty, file, "meter"), EKorvelaError);
    std::filesystem::remove(file);
}

} // namespace
} // namespace kv
