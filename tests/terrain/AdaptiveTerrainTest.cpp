// The adaptive mesh in the terrain scene: placed as the even conversion places its samples, a
// base that closes it (also around void holes), and vertex normals the viewer folds back into the
// mesh's shared vertices.

#include "terrain/AdaptiveTerrain.h"
#include "TerrainFixtures.h"
#include "platform/KVError.h"
#include "support/SyntheticTerrain.h"
#include "terrain/AdaptiveSolid.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace kv {
namespace {

// A topo grid of synthetic hills, metres, with optional void cells.
std::unique_ptr<TTopoGrid> Hills(int32_t cols, int32_t rows, bool holed, double relief = 250.0)
{
    const std::vector<float> heights = test::SyntheticTerrain(cols, rows, 7, relief);
    std::vector<std::vector<double>> grid(size_t(rows), std::vector<double>(size_t(cols), 0.0));
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            const bool hole = holed && ((c - 30) * (c - 30) + (r - 20) * (r - 20) < 40 || c < (r * 3) % 4);
            grid[size_t(r)][size_t(c)] =
                hole ? TopoVoidValue : std::round(heights[size_t(r) * size_t(cols) + size_t(c)]);
        }
    return test::GridOf(grid);
}

struct TConverted {
    TElevationRaster Raster;
    TAdaptiveMesh Mesh;
    TGLMesh Terrain;
    TGLMesh Base;
};

void Convert(const TTerrainSource& source, const TTerrainSettings& settings, double maxError, TConverted& out)
{
    out.Raster = ElevationRasterFromTopo(source);
    out.Mesh = BuildAdaptiveMesh(out.Raster.View(), {maxError, 0, 1});
    const TAdaptiveTerrainSource adaptive{out.Raster.View(), source.EastSpacing, source.NorthSpacing,
                                          source.UnitFactor};
    FillAdaptiveTerrain(out.Mesh, adaptive, settings, out.Terrain, out.Base);
}

TEST(AdaptiveTerrain, VerticesStandWhereTheEvenConversionPutsTheirSamples)
{
    const auto grid = Hills(60, 45, false);
    struct TCase {
        const char* Name;
        double ElevationToMetres;
        double UnitFactor;
        double Exaggeration;
    };
    for (const TCase& c :
         {TCase{"metres", 1.0, 1.0, 2.0}, TCase{"feet grid, feet units", MetersPerFoot, 1 / MetersPerFoot, 3.5}}) {
        SCOPED_TRACE(c.Name);
        const TTerrainSource source{grid.get(), 12.5, 9.0, c.ElevationToMetres, c.UnitFactor};
        TTerrainSettings settings;
        settings.Exaggeration = c.Exaggeration;
        TConverted converted;
        Convert(source, settings, 3.0, converted);
        const TTerrainSamples samples = SampleTerrain(source, TerrainBudgetMaxK);
        ASSERT_FALSE(samples.Counts.Thinning);
        TTerrainGeometry even;
        even.Samples = &samples;
        even.UnitFactor = c.UnitFactor;
        even.Exaggeration = c.Exaggeration;
        const TAdaptiveMesh& mesh = converted.Mesh;
        ASSERT_GT(mesh.TriangleCount(), 2u);
        ASSERT_LT(mesh.Vertices.size(), size_t(60 * 45 / 2));
        ASSERT_EQ(converted.Terrain.FaceCount(), int32_t(mesh.TriangleCount()));
        for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
            for (int k = 0; k < 3; ++k) {
                const TGridVertex& v = mesh.Vertices[mesh.Triangles[3 * t + size_t(k)]];
                const Vector3D corner = converted.Terrain.Vertices.Get(int32_t(3 * t) + k);
                const Vector3D expected = even.Top(v.X, v.Y);
                EXPECT_DOUBLE_EQ(corner.x, expected.x);
                EXPECT_DOUBLE_EQ(corner.z, expected.z);
                EXPECT_NEAR(corner.y, expected.y, 1e-4 * std::fabs(expected.y) + 1e-9);
            }
            // Counter-clockwise from above, as the even surface: the faces look up.
            EXPECT_GT(converted.Terrain.FaceNormals.Get(int32_t(t)).y, 0.0) << t;
        }
    }
}

// Every edge of terrain and base together is used twice, once each way: a closed surface
// (positions compared to the bit, as the corners are computed from the same vertices).
int64_t OpenEdges(const TGLMesh& terrain, const TGLMesh& base)
{
    std::map<std::array<double, 3>, int> ids;
    std::map<std::pair<int, int>, int> edges;
    for (const TGLMesh* mesh : {&terrain, &base})
        for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
            int corner[3];
            for (int k = 0; k < 3; ++k) {
                const Vector3D p = mesh->Vertices.Get(3 * f + k);
                corner[k] = ids.emplace(std::array<double, 3>{p.x, p.y, p.z}, int(ids.size())).first->second;
            }
            for (int k = 0; k < 3; ++k)
                ++edges[{corner[k], corner[(k + 1) % 3]}];
        }
    int64_t open = 0;
    for (const auto& [edge, count] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        open += count != 1 || back == edges.end() || back->second != 1;
    }
    return open;
}

TEST(AdaptiveTerrain, TheBaseClosesTheTerrainAroundHolesAndFacesOut)
{
    const auto holed = Hills(60, 45, true);
    const TTerrainSource source{holed.get(), 10.0, 10.0, 1.0, 1.0};
    TConverted converted;
    Convert(source, {}, 2.0, converted);
    const size_t rim = BoundaryEdges(converted.Mesh).size();
    // The floor is the surface flattened (the mesh does not cover its box), then two walls an edge.
    EXPECT_EQ(converted.Base.FaceCount(), int32_t(converted.Mesh.TriangleCount() + 2 * rim));
    EXPECT_EQ(OpenEdges(converted.Terrain, converted.Base), 0);
    const TAdaptiveGeometry geometry = AdaptiveGeometry({converted.Raster.View(), 10.0, 10.0, 1.0}, TTerrainSettings{});
    for (int32_t f = 0; f < int32_t(converted.Mesh.TriangleCount()); ++f)
        EXPECT_LT(converted.Base.FaceNormals.Get(f).y, 0.0) << "the floor faces down";
    EXPECT_EQ(converted.Base.Vertices.Get(0).y, geometry.Bottom({}).y);

    // Without voids the floor is two triangles under the whole box, as the even base's.
    const auto whole = Hills(60, 45, false);
    TConverted plain;
    Convert({whole.get(), 10.0, 10.0, 1.0, 1.0}, {}, 2.0, plain);
    const size_t plainRim = BoundaryEdges(plain.Mesh).size();
    ASSERT_EQ(plain.Base.FaceCount(), int32_t(2 + 2 * plainRim));
    const std::set<int32_t> border = [&] {
        std::set<int32_t> xs;
        for (int k = 0; k < 6; ++k)
            xs.insert(int32_t(std::lround(plain.Base.Vertices.Get(k).x)));
        return xs;
    }();
    EXPECT_EQ(border, (std::set<int32_t>{-295, 295}));
    for (int32_t f = 0; f < plain.Base.FaceCount(); ++f) {
        const Vector3D n = plain.Base.FaceNormals.Get(f);
        const Vector3D p = plain.Base.Vertices.Get(3 * f);
        if (f < 2)
            EXPECT_LT(n.y, 0.0);
        else // a wall faces away from the middle
            EXPECT_GT(n.x * p.x + n.z * p.z, 0.0) << f;
    }

    // --no-base leaves the base empty.
    TTerrainSettings noBase;
    noBase.DrawBase = false;
    Convert({whole.get(), 10.0, 10.0, 1.0, 1.0}, noBase, 2.0, plain);
    EXPECT_EQ(plain.Base.FaceCount(), 0);
}

TEST(AdaptiveTerrain, SmoothNormalsFoldBackIntoTheSharedVertices)
{
    // Hills gentle enough that no vertex is a crease sharper than the smoothing angle: every
    // corner of a vertex then gets the same normal.
    const auto grid = Hills(80, 60, true, 40.0);
    TConverted converted;
    Convert({grid.get(), 10.0, 10.0, 1.0, 1.0}, {}, 0.5, converted);
    ASSERT_GT(converted.Mesh.TriangleCount(), 1000u);
    converted.Terrain.SetRenderMode(rmSmooth);
    const TMeshIndexedArrays& arrays = converted.Terrain.IndexedArrays();
    EXPECT_EQ(arrays.Shared.Vertices.size(), converted.Mesh.Vertices.size());
    EXPECT_EQ(arrays.FaceCorners.size(), converted.Mesh.Triangles.size());
    // The normals are what sorting the corners by position gives.
    TGLMesh sorted;
    sorted.Assign(converted.Terrain);
    sorted.CalcNormals(true, TerrainSmoothingAngle);
    for (int32_t k = 0; k < converted.Terrain.VertexNormals.Count(); ++k) {
        const Vector3D a = converted.Terrain.VertexNormals.Get(k), b = sorted.VertexNormals.Get(k);
        ASSERT_NEAR(a.x, b.x, 1e-12) << k;
        ASSERT_NEAR(a.y, b.y, 1e-12) << k;
        ASSERT_NEAR(a.z, b.z, 1e-12) << k;
    }
}

TEST(AdaptiveTerrain, AGridWithoutTerrainIsRefusedBeforeTheMeshesChange)
{
    const auto voids = test::GridOf({{TopoVoidValue, TopoVoidValue}, {TopoVoidValue, TopoVoidValue}});
    const auto strip = test::GridOf({{1, 2, 3, 4}});
    struct TCase {
        const char* Name;
        const TTopoGrid* Grid;
        const char* Message;
    };
    for (const TCase& c : {TCase{"all void", voids.get(), NoValidSampleMessage},
                           TCase{"one row", strip.get(), EmptyAdaptiveMeshMessage}}) {
        SCOPED_TRACE(c.Name);
        TGLMesh terrain, base;
        terrain.AddTriangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, TerrainColor);
        const TElevationRaster raster = ElevationRasterFromTopo({c.Grid, 10, 10, 1, 1});
        try {
            ConvertAdaptiveTerrain({raster.View(), 10, 10, 1}, {}, {1.0, 0, 1}, terrain, base);
            ADD_FAILURE() << "no refusal";
        } catch (const EKorvelaError& error) {
            EXPECT_STREQ(error.what(), c.Message);
        }
        EXPECT_EQ(terrain.FaceCount(), 1);
    }
}

} // namespace
} // namespace kv
