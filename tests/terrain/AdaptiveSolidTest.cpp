/*
 * Checks that the printable solid built from an adaptive mesh is a closed, outward-facing surface
 * resting at height zero, even where the grid has void holes and a ragged edge. Holed makes a
 * synthetic grid with NaN voids, BuildAdaptiveMesh triangulates it, BuildAdaptivePrintSolid closes
 * it, and Examine reduces the solid to unmatched edges, signed volume and lowest height. A second
 * test writes an STL file and asks admesh for repairs, and is skipped when admesh is absent.
 */
#include "terrain/AdaptiveSolid.h"

#include "platform/KVError.h"
#include "support/AdmeshPeer.h"
#include "support/SyntheticTerrain.h"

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

struct TGrid {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<float> Cells;
    TElevationGridView View() const { return {Cells.data(), Width, Height}; }
};

// A terrain with a round void hole and a ragged void west edge.
TGrid Holed()
{
    TGrid grid{120, 90, test::SyntheticTerrain(120, 90, 21, 300.0)};
    // Voids a disc of squared radius under 120 around (60, 45), and on each row the first (y * 7)
    // % 5 columns: none on row 0, two on row 1.
    for (int32_t y = 0; y < 90; ++y)
        for (int32_t x = 0; x < 120; ++x)
            if ((x - 60) * (x - 60) + (y - 45) * (y - 45) < 120 || x < (y * 7) % 5)
                grid.Cells[size_t(y) * 120 + size_t(x)] = std::numeric_limits<float>::quiet_NaN();
    return grid;
}

struct TSolidFacts {
    int64_t BadEdges = 0; // directed edges not matched by exactly one opposite
    double Volume = 0;
    float Lowest = 1e30f;
};

TSolidFacts Examine(const TPrintSolid& solid)
{
    // Corners are compared bit for bit, so one position always gets one id, given in the order it
    // is first seen.
    std::map<std::array<float, 3>, int> ids;
    const auto id = [&](size_t at) {
        const std::array<float, 3> p{solid.Corners[at], solid.Corners[at + 1], solid.Corners[at + 2]};
        return ids.emplace(p, int(ids.size())).first->second;
    };
    std::map<std::pair<int, int>, int> edges;
    TSolidFacts facts;
    for (size_t t = 0; t < size_t(solid.TriangleCount()); ++t) {
        // Corners is flat: nine floats a triangle, three a corner.
        const size_t at = 9 * t;
        const int corner[3] = {id(at), id(at + 3), id(at + 6)};
        for (int k = 0; k < 3; ++k)
            ++edges[{corner[k], corner[(k + 1) % 3]}];
        const float* c = &solid.Corners[at];
        // Signed volume of the tetrahedron with the origin.
        facts.Volume += (double(c[0]) * (double(c[4]) * c[8] - double(c[5]) * c[7]) -
                         double(c[1]) * (double(c[3]) * c[8] - double(c[5]) * c[6]) +
                         double(c[2]) * (double(c[3]) * c[7] - double(c[4]) * c[6])) /
                        6;
        // Only the z values count, so the solid's lowest point should be its base at zero.
        facts.Lowest = std::min({facts.Lowest, c[2], c[5], c[8]});
    }
    for (const auto& [edge, uses] : edges) {
        const auto back = edges.find({edge.second, edge.first});
        // An edge is bad if it is used more than once or its reverse is missing or shared, so one
        // unmatched pair counts from both of its sides.
        facts.BadEdges += uses != 1 || back == edges.end() || back->second != 1;
    }
    return facts;
}

TEST(AdaptiveSolidTest, ClosedAndOutwardAroundHolesAndRaggedEdges)
{
    const TGrid grid = Holed();
    const TAdaptiveMesh mesh = BuildAdaptiveMesh(grid.View(), {2.0, 0, 2});
    ASSERT_GT(mesh.TriangleCount(), 100u);
    TPrintOptions options;
    const TPrintSolid solid = BuildAdaptivePrintSolid(mesh, grid.Height, 30.0, 30.0, options);
    const TSolidFacts facts = Examine(solid);
    EXPECT_EQ(facts.BadEdges, 0);
    EXPECT_GT(facts.Volume, 0); // outward: a positive volume
    EXPECT_EQ(facts.Lowest, 0.0f);

    TPrintOptions print;
    print.PrintSizeMM = 150;
    print.BaseMM = 3;
    EXPECT_EQ(Examine(BuildAdaptivePrintSolid(mesh, grid.Height, 30.0, 30.0, print)).BadEdges, 0);
    // An empty mesh and a zero third argument are both refused.
    EXPECT_THROW(BuildAdaptivePrintSolid({}, 5, 30.0, 30.0, options), EKorvelaError);
    EXPECT_THROW(BuildAdaptivePrintSolid(mesh, grid.Height, 0.0, 30.0, options), EKorvelaError);
}

// admesh, an independent STL checker, finds nothing to repair, also around the holes.
TEST(AdaptiveSolidTest, AdmeshFindsNothingToRepair)
{
    if (!test::AdmeshInstalled())
        GTEST_SKIP() << "admesh is not installed (scripts/install-deps.sh installs it)";
    // The process id keeps parallel runs from sharing a file, which is removed before the checks
    // so that a failure leaves nothing behind.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kv-adaptive-" + std::to_string(getpid()) + ".stl");
    const TGrid grid = Holed();
    WriteSTLFile(file,
                 BuildAdaptivePrintSolid(BuildAdaptiveMesh(grid.View(), {1.0, 0, 1}), grid.Height, 30.0, 30.0, {}));
    const test::TAdmeshRun run = test::RunAdmesh(file);
    std::filesystem::remove(file);
    EXPECT_EQ(run.Status, 0);
    EXPECT_THAT(test::AdmeshRepairs(run.Report), testing::IsEmpty()) << run.Report;
    EXPECT_GT(test::AdmeshFigure(run.Report, "Volume").value_or(-1), 0);
}

} // namespace
} // namespace kv
