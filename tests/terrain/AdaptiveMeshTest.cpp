/*
 * Tests BuildAdaptiveMesh and MeasureMeshError on planes, spikes, synthetic terrain, grids with
 * voids, degenerate sizes and a real DEM. Test grids are TGrid values, built by GridOf from a
 * height function or by Terrain from SyntheticTerrain, and handed to the mesher as views.
 * CheckSurface checks each mesh's structure and returns twice its covered area, which the tests
 * compare with 2 × (width − 1) × (height − 1) to show the whole grid is covered. CheckAroundVoids
 * checks grids with voids and adds a brute-force coverage check. Limits are written as {maximum
 * error, maximum triangles, a third value the case names count as strips}.
 */
#include "terrain/AdaptiveMesh.h"

#include "dem/DEMLib.h"
#include "dem/DEMLoader.h"
#include "platform/KVError.h"
#include "support/SyntheticTerrain.h"
#include "support/TestData.h"
#include "terrain/MeshError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <utility>

namespace kv {
namespace {

// NaN marks a void sample; since NaN never compares equal, the void checks below go through the
// view's IsVoid.
constexpr float Void = std::numeric_limits<float>::quiet_NaN();

// Owns the samples a test meshes: Width × Height floats, row-major.
struct TGrid {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<float> Cells;
    // The view points into Cells, so it stays valid only while the grid lives and Cells is not
    // resized.
    TElevationGridView View() const { return {Cells.data(), Width, Height}; }
    // Row 0 comes first, the same layout SyntheticTerrain returns (north row first).
    float& At(int32_t x, int32_t y) { return Cells[size_t(y) * size_t(Width) + size_t(x)]; }
};

template <class F> TGrid GridOf(int32_t width, int32_t height, F&& height_at)
{
    // The height function's double result is narrowed to float for each sample.
    TGrid grid{width, height, std::vector<float>(size_t(width) * size_t(height))};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            grid.At(x, y) = float(height_at(x, y));
    return grid;
}

TGrid Terrain(int32_t width, int32_t height, uint32_t seed = 3)
{
    // A relief of 500 puts heights between 100 m and 600 m; the seed is 3 unless a test picks
    // another.
    return {width, height, test::SyntheticTerrain(width, height, seed, 500.0)};
}

// Positive when a, b, c run counter-clockwise seen from above. For example, a (0,0), b (0,1) one
// row south and c (1,0) one column east give 1 × 1 − 0 × 0 = 1. The products are taken in 64 bits.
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
// at one place. Without voids, an edge used in one direction only lies on the grid's border (an
// inner one would be a crack or a vertex on the middle of an edge, where meshes fail to meet).
// Returns twice the covered area.
int64_t CheckSurface(const TAdaptiveMesh& mesh, const TGrid& grid, bool voids = false)
{
    // Maps each grid position to its vertex, so repeated positions and vertices lying on open
    // edges can be found.
    std::map<std::pair<int32_t, int32_t>, uint32_t> places;
    for (uint32_t v = 0; v < mesh.Vertices.size(); ++v) {
        const TGridVertex& p = mesh.Vertices[v];
        EXPECT_TRUE(p.X >= 0 && p.Y >= 0 && p.X < grid.Width && p.Y < grid.Height) << "vertex " << v;
        // An out-of-range vertex would make the height lookup below read outside the grid, so the
        // check stops there and reports no area.
        if (!(p.X >= 0 && p.Y >= 0 && p.X < grid.Width && p.Y < grid.Height))
            return 0;
        // Heights must match exactly, not nearly: vertices are expected to carry the grid's own
        // samples.
        EXPECT_EQ(p.Z, grid.View().At(p.X, p.Y)) << "vertex " << v;
        // emplace fails when the position is already taken, which flags two vertices at one place.
        EXPECT_TRUE(places.emplace(std::pair(p.X, p.Y), v).second) << "vertex " << v << " repeated";
    }
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    int64_t area = 0;
    // Summing twice the areas in integers keeps the total exact, so callers can compare it with 2
    // × (width − 1) × (height − 1) for a fully covered grid.
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const int64_t twice = TwiceArea(mesh, t);
        EXPECT_GT(twice, 0) << "triangle " << t << " is not counter-clockwise";
        area += twice;
        for (int k = 0; k < 3; ++k)
            edges.emplace_back(mesh.Triangles[3 * t + k], mesh.Triangles[3 * t + (k + 1) % 3]);
    }
    // Sorting puts repeated directed edges side by side and lets binary_search find an edge's
    // reverse.
    std::sort(edges.begin(), edges.end());
    // No vertex on the middle of an edge used one way only (where two meshes fail to meet).
    for (const auto& [from, to] : edges) {
        // An edge used both ways is shared by two triangles; only edges used one way are checked
        // for a vertex lying on them.
        if (std::binary_search(edges.begin(), edges.end(), std::pair(to, from)))
            continue;
        const TGridVertex& a = mesh.Vertices[from];
        const TGridVertex& b = mesh.Vertices[to];
        // The gcd gives the number of lattice steps along the edge, so each step is a whole grid
        // offset. From (0,0) to (6,4) the gcd is 2, the step is (3,2), and (3,2) is the one point
        // checked. A zero-length edge gives 0 steps, and the loop does not run.
        const int32_t steps = std::gcd(std::abs(b.X - a.X), std::abs(b.Y - a.Y));
        for (int32_t k = 1; k < steps; ++k) {
            const int32_t x = a.X + (b.X - a.X) / steps * k, y = a.Y + (b.Y - a.Y) / steps * k;
            EXPECT_EQ(places.count({x, y}), 0u) << "vertex " << x << "," << y << " on the middle of an open edge";
        }
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        const auto [from, to] = edges[i];
        // Duplicates sit next to each other after sorting, so comparing with the previous entry
        // finds an edge used twice in one direction.
        EXPECT_TRUE(i == 0 || edges[i - 1] != edges[i]) << "edge " << from << "-" << to << " used twice";
        // With voids, open edges may bound holes inside the grid, so the border rule is skipped.
        if (voids || std::binary_search(edges.begin(), edges.end(), std::pair(to, from)))
            continue;
        const TGridVertex& a = mesh.Vertices[from];
        const TGridVertex& b = mesh.Vertices[to];
        // An open edge counts as border only if both ends lie on the same outer column or on the
        // same outer row.
        const bool border =
            (a.X == b.X && (a.X == 0 || a.X == grid.Width - 1)) || (a.Y == b.Y && (a.Y == 0 || a.Y == grid.Height - 1));
        EXPECT_TRUE(border) << "open edge (" << a.X << "," << a.Y << ")-(" << b.X << "," << b.Y << ") inside the grid";
    }
    return area;
}

// Any plane, level or tilted, fits exactly with two triangles over the four corners. A
// 1000-triangle budget or a 1 mm limit adds none. The area check, 2 × 49 × 29 = 2842 for 50 × 30,
// shows that the two triangles cover the grid.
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
        {"tilted, at most 1000 triangles",
         GridOf(41, 77, [](int x, int y) { return 0.25 * x + 0.5 * y; }),
         {0.0, 1000, 1}},
        {"fractional slope, 1 mm",
         GridOf(64, 64, [](int x, int y) { return 1000.1 + 0.37 * x + 0.11 * y; }),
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

// A single raised sample on a flat grid must become a vertex at its exact height. This is tested
// inside the grid, on the edge, on the diagonal and beside a corner, with zero error over all 31 ×
// 21 = 651 samples.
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
    // Limits shrink from 20 m down to exact; each must hold at every sample and need strictly more
    // triangles than the one before.
    for (const double limit : {20.0, 5.0, 1.0, 0.25, 0.0}) {
        SCOPED_TRACE(limit);
        // No triangle budget and one strip, so only the error limit stops refining.
        const TAdaptiveMesh mesh = BuildAdaptiveMesh(grid.View(), {limit, 0, 1});
        const TMeshErrorReport report = MeasureMeshError(grid.View(), mesh.Vertices, mesh.Triangles);
        EXPECT_LE(report.MaxError, limit);
        if (limit > 0) {
            EXPECT_GT(report.MaxError, limit / 2); // refining no further than the limit needs
        }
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
    // Starts far above any error a 500 m relief can give, so the first count always passes the
    // comparison.
    double previousError = 1e9;
    // Budgets of 10, 1000 and 20000 triangles with no error limit. The mesh may overshoot by one
    // triangle, and more triangles must give a strictly smaller worst error.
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

TEST(AdaptiveMeshTest, StripsOnTwoThreadsMeetAndKeepTheLimits)
{
    const TGrid grid = Terrain(400, 150, 11);
    struct TCase {
        const char* Name;
        TAdaptiveLimits Limits;
    };
    // Two and three strips under an error limit, and two under a triangle budget. The area and
    // open-edge checks show that the strips' meshes meet without cracks.
    for (const TCase& c : {TCase{"error 2 m", {2.0, 0, 2}}, TCase{"error 0.5 m, 3 strips", {0.5, 0, 3}},
                           TCase{"25,000 triangles", {0.0, 25000, 2}}}) {
        SCOPED_TRACE(c.Name);
        const TAdaptiveMesh mesh = BuildAdaptiveMesh(grid.View(), c.Limits);
        EXPECT_EQ(CheckSurface(mesh, grid), 2 * 399 * 149);
        const TMeshErrorReport report = MeasureMeshError(grid.View(), mesh.Vertices, mesh.Triangles);
        EXPECT_EQ(report.CheckedSamples, 400 * 150);
        if (c.Limits.MaxError > 0) {
            EXPECT_LE(report.MaxError, c.Limits.MaxError);
        } else {
            EXPECT_GE(int64_t(mesh.TriangleCount()), c.Limits.MaxTriangles);
            EXPECT_LE(int64_t(mesh.TriangleCount()), c.Limits.MaxTriangles + 1);
            // As faithful as one mesh over the whole grid at that count.
            const TAdaptiveMesh single = BuildAdaptiveMesh(grid.View(), {0.0, c.Limits.MaxTriangles, 1});
            const TMeshErrorReport one = MeasureMeshError(grid.View(), single.Vertices, single.Triangles);
            // The split mesh may be up to 5% worse in RMS error and 25% worse in maximum error
            // than the single-strip mesh with the same budget.
            EXPECT_LE(report.RMSError, one.RMSError * 1.05);
            EXPECT_LE(report.MaxError, one.MaxError * 1.25);
        }
    }
}

// Strips split the work, not the width: with plains on one side of the grid and mountains on the
// other, the seam lies among the mountains and each thread makes about half the triangles.
TEST(AdaptiveMeshTest, StripsShareTheWorkNotTheWidth)
{
    const TGrid rough = Terrain(600, 480, 5);
    const TGrid grid = GridOf(600, 480, [&](int32_t x, int32_t y) {
        const float z = rough.Cells[size_t(y) * 600 + size_t(x)];
        // The factor clamps (x − 330) / 60 to [0.02, 1]. Columns up to 331 keep 2% of the relief,
        // column 360 keeps half, and from 390 on the full terrain stays.
        return z * std::clamp(float(x - 330) / 60.0f, 0.02f, 1.0f); // plains, a slope, mountains
    });
    const TAdaptiveMesh mesh = BuildAdaptiveMesh(grid.View(), {0.0, 30000, 2});
    EXPECT_EQ(CheckSurface(mesh, grid), 2 * 599 * 479);
    // The seam: the inner column no triangle reaches across (the easternmost, should the plains
    // have another).
    std::vector<int32_t> across(600, 0);
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        // For each column, counts the triangles whose x span reaches strictly across it; a column
        // with count 0 is one the mesh could be cut along.
        int32_t x0 = 600, x1 = -1;
        for (int k = 0; k < 3; ++k) {
            x0 = std::min(x0, mesh.Vertices[mesh.Triangles[3 * t + size_t(k)]].X);
            x1 = std::max(x1, mesh.Vertices[mesh.Triangles[3 * t + size_t(k)]].X);
        }
        for (int32_t x = x0 + 1; x < x1; ++x)
            ++across[size_t(x)];
    }
    int32_t seam = -1;
    // Scans from the east inward and keeps the first such column, so among several the easternmost
    // wins; the border columns 0 and 599 are never tried.
    for (int32_t x = 598; x > 0 && seam < 0; --x)
        if (across[size_t(x)] == 0)
            seam = x;
    // Column 390 is where the mountains reach full height. seam stays −1 if no column qualifies,
    // and ASSERT stops the test, since the balance below means nothing without a seam.
    ASSERT_GT(seam, 390) << "the seam is not among the mountains";
    int64_t west = 0;
    // A triangle is west when its centroid's x is under the seam. Comparing the sum of the three x
    // values with 3 × seam avoids division, and the bool adds as 0 or 1.
    for (size_t t = 0; t < mesh.TriangleCount(); ++t)
        west += mesh.Vertices[mesh.Triangles[3 * t]].X + mesh.Vertices[mesh.Triangles[3 * t + 1]].X +
                    mesh.Vertices[mesh.Triangles[3 * t + 2]].X <
                3 * seam;
    const int64_t east = int64_t(mesh.TriangleCount()) - west;
    // The larger side must stay under one and a half times the smaller: 12,000 and 17,999 pass,
    // but 12,000 and 18,000 do not.
    EXPECT_LT(std::max(west, east), std::min(west, east) * 3 / 2)
        << west << " triangles west of the seam, " << east << " east";
}

// Voids: no triangle covers one, every sample the mesh covers keeps the limit, and a sample
// with data is left out only next to a void.
void CheckAroundVoids(const TGrid& grid, const TAdaptiveMesh& mesh, const TAdaptiveLimits& limits)
{
    // Only the structure checks are wanted; the returned area is ignored, since voids leave parts
    // of the grid uncovered.
    CheckSurface(mesh, grid, true);
    const TMeshErrorReport report = MeasureMeshError(grid.View(), mesh.Vertices, mesh.Triangles);
    EXPECT_EQ(report.VoidSamplesCovered, 0);
    // With no triangle budget the error limit applies. With a budget, only the count is checked,
    // allowing the same one-triangle overshoot as elsewhere.
    if (limits.MaxTriangles == 0) {
        EXPECT_LE(report.MaxError, limits.MaxError);
    } else {
        EXPECT_LE(int64_t(mesh.TriangleCount()), limits.MaxTriangles + 1);
    }
    EXPECT_GT(report.CheckedSamples, 0);
    // Which samples the mesh covers: a sample under a triangle, found by brute force.
    std::vector<bool> covered(grid.Cells.size(), false);
    // Brute force over every triangle and every sample, which suits only the small grids this is
    // used with.
    for (size_t t = 0; t < mesh.TriangleCount(); ++t) {
        const TGridVertex* v[3] = {&mesh.Vertices[mesh.Triangles[3 * t]], &mesh.Vertices[mesh.Triangles[3 * t + 1]],
                                   &mesh.Vertices[mesh.Triangles[3 * t + 2]]};
        for (int32_t y = 0; y < grid.Height; ++y)
            for (int32_t x = 0; x < grid.Width; ++x) {
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    const TGridVertex& a = *v[k];
                    const TGridVertex& b = *v[(k + 1) % 3];
                    // The same sign test as TwiceArea with the sample as third corner. Requiring
                    // >= 0 on all three edges of a counter-clockwise triangle also takes in
                    // samples on its edges and corners.
                    inside &= int64_t(x - a.X) * (b.Y - a.Y) - int64_t(b.X - a.X) * (y - a.Y) >= 0;
                }
                if (inside)
                    covered[size_t(y) * size_t(grid.Width) + size_t(x)] = true;
            }
    }
    int64_t uncovered = 0;
    for (int32_t y = 0; y < grid.Height; ++y)
        for (int32_t x = 0; x < grid.Width; ++x) {
            const float value = grid.Cells[size_t(y) * size_t(grid.Width) + size_t(x)];
            // Void samples are never counted as uncovered; only data samples the mesh misses are.
            if (grid.View().IsVoid(value) || covered[size_t(y) * size_t(grid.Width) + size_t(x)])
                continue;
            ++uncovered;
            bool nearVoid = false;
            // Looks for any void, NaN or the marker value, in the 3 × 3 block around the sample,
            // clipped at the grid's border.
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t nx = x + dx, ny = y + dy;
                    nearVoid |= nx >= 0 && ny >= 0 && nx < grid.Width && ny < grid.Height &&
                                grid.View().IsVoid(grid.View().At(nx, ny));
                }
            EXPECT_TRUE(nearVoid) << "sample " << x << "," << y << " left out far from any void";
        }
    // MeasureMeshError's uncovered count is expected to match this brute-force count of data
    // samples left out.
    EXPECT_EQ(uncovered, report.UncoveredSamples);
}

TEST(AdaptiveMeshTest, VoidHolesAndRaggedEdgesBoundTheMesh)
{
    struct TCase {
        const char* Name;
        TGrid Grid;
        TAdaptiveLimits Limits;
    };
    TGrid hole = Terrain(90, 70, 5);
    // A disc of radius just over 12 around (40, 30), and a slot over rows 51 to 54 from column 71
    // to the east border.
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 90; ++x)
            if ((x - 40) * (x - 40) + (y - 30) * (y - 30) < 150 || (x > 70 && y > 50 && y < 55))
                hole.At(x, y) = Void;
    TGrid ragged = Terrain(80, 60, 9);
    std::mt19937 random(42);
    for (int32_t y = 0; y < 60; ++y) {
        // Each row loses 0 to 11 columns in the west and 0 to 8 in the east; the fixed seed 42
        // gives the same pattern on every run.
        const int32_t west = int32_t(random() % 12), east = 80 - int32_t(random() % 9);
        for (int32_t x = 0; x < 80; ++x)
            if (x < west || x >= east)
                ragged.At(x, y) = y % 7 == 3 ? -32768.0f : Void; // the void marker as well as NaN
    }
    TGrid speckled = Terrain(60, 50, 13);
    // 60 random samples become voids; positions may repeat, so there can be fewer than 60 voids.
    for (int i = 0; i < 60; ++i)
        speckled.At(int32_t(random() % 60), int32_t(random() % 50)) = Void;
    TGrid besideSeam = Terrain(200, 60, 17);
    // A disc of radius about 5.5 around (93, 30), plus short slots over columns 90 to 98 on rows
    // 4, 13, 22, 31, 40, 49 and 58.
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if ((x - 93) * (x - 93) + (y - 30) * (y - 30) < 30 || (x >= 90 && x <= 98 && y % 9 == 4))
                besideSeam.At(x, y) = Void;
    // 8 × 8 blocks alternate between void and a plane rising with x: (0,0) is void, and (8,0) is
    // 308.
    TGrid islands = GridOf(40, 40, [](int x, int y) { return (x / 8 + y / 8) % 2 ? 300.0 + x : Void; });
    const TCase cases[] = {
        {"a hole and a slot, 1 m", hole, {1.0, 0, 1}},
        {"a hole, 2 strips", hole, {1.0, 0, 2}},
        {"ragged west and east, 0.5 m", ragged, {0.5, 0, 1}},
        {"speckled, exact", speckled, {0.0, 0, 1}},
        {"voids beside a seam, 2 strips", besideSeam, {1.0, 0, 2}},
        {"voids beside a seam, 2 strips, 30,000 triangles", besideSeam, {0.0, 30000, 2}},
        {"chequered islands", islands, {0.0, 0, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TAdaptiveMesh mesh = BuildAdaptiveMesh(c.Grid.View(), c.Limits);
        CheckAroundVoids(c.Grid, mesh, c.Limits);
    }
}

TEST(AdaptiveMeshTest, GridsWithoutAreaGiveNoTriangles)
{
    struct TCase {
        const char* Name;
        int32_t Width, Height;
        size_t Triangles;
    };
    // A Triangles value of 0 for the 2 × 50 and 50 × 2 grids leaves the count unchecked; only 2 ×
    // 2 must give exactly two triangles.
    for (const TCase& c :
         {TCase{"1 x 50", 1, 50, 0}, TCase{"50 x 1", 50, 1, 0}, TCase{"1 x 1", 1, 1, 0}, TCase{"0 x 0", 0, 0, 0},
          TCase{"2 x 2", 2, 2, 2}, TCase{"2 x 50", 2, 50, 0}, TCase{"50 x 2", 50, 2, 0}}) {
        SCOPED_TRACE(c.Name);
        const TGrid grid = GridOf(c.Width, c.Height, [](int x, int y) { return std::sin(x * 0.7) * 40 + y; });
        const TAdaptiveMesh mesh = BuildAdaptiveMesh(grid.View(), {0.0, 0, 2});
        // Fewer than two samples in either direction leave no cell to cover, so the mesh must be
        // empty.
        if (c.Width < 2 || c.Height < 2) {
            EXPECT_EQ(mesh.TriangleCount(), 0u);
            EXPECT_TRUE(mesh.Vertices.empty());
            continue;
        }
        if (c.Triangles > 0) {
            EXPECT_EQ(mesh.TriangleCount(), c.Triangles);
        }
        // Two samples across: every sample becomes a vertex at error 0.
        EXPECT_EQ(MeasureMeshError(grid.View(), mesh.Vertices, mesh.Triangles).MaxError, 0.0);
        // For 2 × 50 this is 2 × 1 × 49 = 98.
        EXPECT_EQ(CheckSurface(mesh, grid), 2 * int64_t(c.Width - 1) * (c.Height - 1));
    }
}

TEST(AdaptiveMeshTest, RefusesWhatItCannotMesh)
{
    const TGrid grid = Terrain(10, 10);
    // Negative and NaN error limits and a negative triangle budget must be refused with
    // EKorvelaError.
    EXPECT_THROW(BuildAdaptiveMesh(grid.View(), {-1.0, 0, 1}), EKorvelaError);
    EXPECT_THROW(BuildAdaptiveMesh(grid.View(), {std::nan(""), 0, 1}), EKorvelaError);
    EXPECT_THROW(BuildAdaptiveMesh(grid.View(), {0.0, -5, 1}), EKorvelaError);
    // With null data, the 30000 × 30000 view must be refused on its size before any sample is
    // read.
    EXPECT_THROW(BuildAdaptiveMesh({nullptr, 30000, 30000}, {1.0, 0, 1}), EKorvelaError); // 900 M samples
}

// The measure against a brute-force reading of the same mesh: each sample's height from the
// barycentric weights of a triangle that contains it.
TEST(MeshErrorTest, MatchesABruteForceMeasure)
{
    // A curved surface, so that a coarse mesh has real error to measure.
    const TGrid grid = GridOf(9, 7, [](int x, int y) { return 0.5 * x * x - 3.0 * y + x * y * 0.25; });
    const std::vector<TGridVertex> vertices = {{0, 0, grid.View().At(0, 0)},
                                               {8, 0, grid.View().At(8, 0)},
                                               {8, 6, grid.View().At(8, 6)},
                                               {0, 6, grid.View().At(0, 6)},
                                               {3, 2, grid.View().At(3, 2)}};
    // Four triangles fanning round the inner vertex (3, 2) cover the whole 9 × 7 rectangle.
    const std::vector<uint32_t> triangles = {0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};
    double worst = 0, squares = 0;
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x)
            for (size_t t = 0; t < 4; ++t) {
                const TGridVertex& a = vertices[triangles[3 * t]];
                const TGridVertex& b = vertices[triangles[3 * t + 1]];
                const TGridVertex& c = vertices[triangles[3 * t + 2]];
                // u and v are the weights of b and c by Cramer's rule; a sample lies in the
                // triangle when both are non-negative and sum to at most 1.
                const double det = double(b.X - a.X) * (c.Y - a.Y) - double(c.X - a.X) * (b.Y - a.Y);
                const double u = (double(x - a.X) * (c.Y - a.Y) - double(c.X - a.X) * (y - a.Y)) / det;
                const double v = (double(b.X - a.X) * (y - a.Y) - double(x - a.X) * (b.Y - a.Y)) / det;
                if (u < 0 || v < 0 || u + v > 1)
                    continue;
                const double error = std::fabs(grid.View().At(x, y) - (a.Z + u * (b.Z - a.Z) + v * (c.Z - a.Z)));
                worst = std::max(worst, error);
                squares += error * error;
                // The first triangle holding a sample settles it, so samples on shared edges count
                // once, and all 63 are counted.
                break;
            }
    const TMeshErrorReport report = MeasureMeshError(grid.View(), vertices, triangles);
    EXPECT_EQ(report.CheckedSamples, 63);
    EXPECT_NEAR(report.MaxError, worst, 1e-9);
    EXPECT_NEAR(report.RMSError, std::sqrt(squares / 63), 1e-9);
    // Guarantees a real error, so two measures that both read zero cannot pass the comparison by
    // accident.
    EXPECT_GT(report.MaxError, 1.0);

    // Index 9 is past the five vertices, so the measure must throw rather than read beyond them.
    const std::vector<uint32_t> bad = {0, 4, 9};
    EXPECT_THROW(MeasureMeshError(grid.View(), vertices, bad), EKorvelaError);
}

TEST(AdaptiveMeshTest, MeshesARealDEMWithinTheLimitAtEverySample)
{
    TDEMArray dem;
    LoadDEMFile(test::SamplesDir() / "jacksboro.dem", dem);
    // The box {0, 0, Cols, Rows} takes the whole DEM.
    const TElevationRaster raster = ElevationRasterFromDEM(dem, {0, 0, dem.Cols(), dem.Rows()});
    ASSERT_EQ(raster.Width, 403);
    // 10 m on one strip and 3 m on two strips.
    for (const TAdaptiveLimits limits : {TAdaptiveLimits{10.0, 0, 1}, TAdaptiveLimits{3.0, 0, 2}}) {
        SCOPED_TRACE(limits.MaxError);
        const TAdaptiveMesh mesh = BuildAdaptiveMesh(raster.View(), limits);
        const TMeshErrorReport report = MeasureMeshError(raster.View(), mesh.Vertices, mesh.Triangles);
        EXPECT_LE(report.MaxError, limits.MaxError);
        // Every sample is either checked or uncovered, and the real grid is expected to leave none
        // uncovered.
        EXPECT_EQ(report.CheckedSamples + report.UncoveredSamples, raster.Width * int64_t(raster.Height));
        EXPECT_EQ(report.UncoveredSamples, 0);
        // Fewer triangles than the grid's own two per cell.
        EXPECT_LT(mesh.TriangleCount(), 2 * size_t(raster.Width - 1) * size_t(raster.Height - 1));
    }
    // A box of the grid: columns from the west, rows from the north.
    const TElevationRaster box = ElevationRasterFromDEM(dem, {100, 50, 200, 120});
    // Columns 100 to 200 and rows 50 to 120, ends excluded, give 100 × 70.
    EXPECT_EQ(box.Width, 100);
    EXPECT_EQ(box.Height, 70);
    // The view's top-left sample must equal DEM column 100, row Rows − 1 − 50: the raster counts
    // rows from the north, and the DEM from the other end.
    EXPECT_EQ(box.View().At(0, 0), float(dem.GetValue(100, dem.Rows() - 1 - 50)));
    // A box one column wider than the DEM must be refused.
    EXPECT_THROW(ElevationRasterFromDEM(dem, {0, 0, dem.Cols() + 1, 10}), EKorvelaError);
}

} // namespace
} // namespace kv
