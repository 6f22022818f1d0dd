#include "dem/DEMLoader.h"
#include "support/SyntheticTerrain.h"
#include "terrain/AdaptiveMesh.h"
#include "terrain/MeshError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <random>
#include <utility>

namespace kv {
namespace {

constexpr float Void = std::numeric_limits<float>::quiet_NaN();

struct TGrid {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<float> Cells;
    TElevationGridView View() const { return {Cells.data(), Width, Height}; }
    float& At(int32_t x, int32_t y) { return Cells[size_t(y) * size_t(Width) + size_t(x)]; }
};

template <class F>
TGrid GridOf(int32_t width, int32_t height, F&& height_at)
{
    TGrid grid{width, height, std::vector<float>(size_t(width) * size_t(height))};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            grid.At(x, y) = float(height_at(x, y));
    return grid;
}

TGrid Terrain(int32_t width, int32_t height, uint32_t seed = 3)
{
    return {width, height, test::SyntheticTerrain(width, height, seed, 500.0)};
}

int64_t TwiceArea(const TAdaptiveMesh& mesh, size_t t)
{
    const TGridVertex& a = mesh.Vertices[mesh.Triangles[3 * t]];
    const TGridVertex& b = mesh.Vertices[mesh.Triangles[3 * t + 1]];
    const TGridVertex& c = mesh.Vertices[mesh.Triangles[3 * t + 2]];
    // Seen from above with north up: y grows northwards, against the rows.
    return int64_t(c.X - a.X) * (b.Y - a.Y) - int64_t(b.X - a.X) * (c.Y - a.Y);
}

// A well-formed surface: vertices on the grid with the grid's heights, every triangle
// counter-clockwise from above, every edge used at most once per direction, and no two vertices
// at one place. Returns twice the covered area.
int64_t CheckSurface(const TAdaptiveMesh& mesh, const TGrid& grid)
{
    std::map<std::pair<int32_t, int32_t>, uint32_t> places;
    for (uint32_t v = 0; v < mesh.Vertices.size(); ++v) {
        const TGridVertex& p = mesh.Vertices[v];
        EXPECT_TRUE(p.X >= 0 && p.Y >= 0 && p.X < grid.Width && p.Y < grid.Height) << "vertex " << v;
        if (!(p.X >= 0 && p.Y >= 0 && p.X < grid.Width && p.Y < grid.Height))
            return 0;
        EXPECT_EQ(p.Z, grid.View().At(p.X, p.Y)) << "vertex " << v;
        EXPECT_TRUE(places.emplace(std::pair(p.X, p.Y), v).second) << "vertex " << v << " repeated";
    }
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    int64_t area = 0;
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const int64_t twice = TwiceArea(mesh, t);
        EXPECT_GT(twice, 0) << "triangle " << t << " is not counter-clockwise";
        area += twice;
        for (int k = 0; k < 3; ++k)
            ++edges[{mesh.Triangles[3 * t + k], mesh.Triangles[3 * t + (k + 1) % 3]}];
    }
    for (const auto& [edge, uses] : edges)
        EXPECT_EQ(uses, 1) << "edge " << edge.first << "-" << edge.second;
    return area;
}

TEST(AdaptiveMeshTest, APlaneNeedsTwoTriangles)
{
    struct TCase {
        const char* Name;
        TGrid Grid;
        TAdaptiveLimits Limits;
    };
    const TCase cases[] = {
        {"level, no limits", GridOf(50, 30, [](int, int) { return 120.0; }), {}},
        {"tilted, exact", GridOf(50, 30, [](int x, int y) { return 2.0 * x - 3.0 * y + 100; }), {}},
        {"tilted, at most 1000 triangles", GridOf(41, 77, [](int x, int y) { return 0.25 * x + 0.5 * y; }),
         {0.0, 1000, 1}},
        {"fractional slope, 1 mm", GridOf(64, 64, [](int x, int y) { return 1000.1 + 0.37 * x + 0.11 * y; }),
         {0.001, 0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TAdaptiveMesh mesh = BuildAdaptiveMesh(c.Grid.View(), c.Limits);
        EXPECT_EQ(mesh.TriangleCount(), 2u);
        EXPECT_EQ(mesh.Vertices.size(), 4u);
        EXPECT_EQ(CheckSurface(mesh, c.Grid), 2 * int64_t(c.Grid.Width - 1) * (c.Grid.Height - 1));
    }
}

TEST(AdaptiveMeshTest, ASpikeIsReachedExactly)
{
    struct TCase {
        const char* Name;
        int32_t X, Y;
    };
    for (const TCase& c : {TCase{"inside", 13, 7}, TCase{"on the north edge", 9, 0}, TCase{"on the diagonal", 10, 10},
                           TCase{"next to a corner", 1, 1}}) {
        SCOPED_TRACE(c.Name);
        TGrid grid = GridOf(31, 21, [](int, int) { return 50.0; });
        grid.At(c.X, c.Y) = 250.0f;
        const TAdaptiveMesh mesh = BuildAdaptiveMesh(grid.View(), {});
        bool found = false;
        for (const TGridVertex& v : mesh.Vertices)
            found |= v.X == c.X && v.Y == c.Y && v.Z == 250.0f;
        EXPECT_TRUE(found);
        const TMeshErrorReport report = MeasureMeshError(grid.View(), mesh.Vertices, mesh.Triangles);
        EXPECT_EQ(report.MaxError, 0.0);
        EXPECT_EQ(report.CheckedSamples, 31 * 21);
        EXPECT_EQ(CheckSurface(mesh, grid), 2 * 30 * 20);
        EXPECT_LE(mesh.TriangleCount(), 12u); // the spike's fan, not a dense grid
    }
}

TEST(AdaptiveMeshTest, TheErrorLimitHoldsAtEverySample)
{
    const TGrid grid = Terrain(257, 181);
    size_t previous = 0;
    for (const double limit : {20.0, 5.0, 1.0, 0.25, 0.0}) {
        SCOPED_TRACE(limit);
        const TAdaptiveMesh mesh = BuildAdaptiveMesh(grid.View(), {limit, 0, 1});
        const TMeshErrorReport report = MeasureMeshError(grid.View(), mesh.Vertices, mesh.Triangles);
        EXPECT_LE(report.MaxError, limit);
        if (limit > 0)
            EXPECT_GT(report.MaxError, limit / 2); // refining no further than the limit needs
        EXPECT_EQ(report.CheckedSamples, 257 * 181);
        EXPECT_EQ(report.UncoveredSamples, 0);
        EXPECT_EQ(CheckSurface(mesh, grid), 2 * 256 * 180);
        EXPECT_GT(mesh.TriangleCount(), previous);
        previous = mesh.TriangleCount();
    }
}

TEST(AdaptiveMeshTest, TheTriangleLimitStopsRefining)
{
    const TGrid grid = Terrain(300, 200);
    double previousError = 1e9;
    for (const int64_t count : {10, 1000, 20000}) {
        SCOPED_TRACE(count);
        const TAdaptiveMesh mesh = BuildAdaptiveMesh(grid.View(), {0.0, count, 1});
        EXPECT_GE(int64_t(mesh.TriangleCount()), count);
        EXPECT_LE(int64_t(mesh.TriangleCount()), count + 1);
        const TMeshErrorReport report = MeasureMeshError(grid.View(), mesh.Vertices, mesh.Triangles);
        EXPECT_LT(report.MaxError, previousError);
        previousError = report.MaxError;
        EXPECT_EQ(CheckSurface(mesh, grid), 2 * 299 * 199);
    }
}

} // namespace
} // namespace kv
