/*
 * Tests the binary STL writer by reading its bytes back the way an STL reader would and checking
 * that the triangles form a closed solid whose normals point outward. ReadSTL parses the 80-byte
 * header, the little-endian triangle count and the 50-byte records. CheckSolid then pairs directed
 * edges, recomputes each normal from the winding and sums signed tetrahedron volumes. Each test
 * grid goes through SamplesOf into SampleTerrain, then BuildPrintSolid and STLBytes, so every
 * check covers the whole path from topo grid to file bytes. Further tests cover track ridges, axis
 * orientation, print scaling, refusal of solids with no thickness and an external check with
 * admesh.
 */
#include "terrain/STLWriter.h"

#include "platform/KVError.h"
#include "support/AdmeshPeer.h"
#include "terrain/TerrainFixtures.h"
#include "terrain/TrackDrape.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <unistd.h>

namespace kv {
namespace {

using test::GridOf;

using TPoint = std::array<float, 3>;

// One decoded 50-byte record: the stored normal, then the three corners in file order. The two
// attribute bytes are checked in ReadSTL but not kept.
struct TReadTriangle {
    TPoint Normal;
    TPoint Corner[3];
};

float FloatAt(const std::string& bytes, size_t offset)
{
    // Assembles four bytes little-endian: the loop runs from k = 3 down, so the byte at offset + 3
    // ends in the top 8 bits. For example, bytes 01 02 03 04 give the bits 0x04030201.
    uint32_t bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = (bits << 8) | uint8_t(bytes[offset + size_t(k)]);
    return std::bit_cast<float>(bits);
}

// The file read back as a reader would, checking its layout on the way.
std::vector<TReadTriangle> ReadSTL(const std::string& bytes)
{
    // The 80 header bytes plus the 4-byte count are the least a file can hold, even with no
    // triangles.
    EXPECT_GE(bytes.size(), 84u);
    // Readers commonly treat a file that starts with "solid" as text STL, so the binary header
    // must not start that way.
    EXPECT_NE(bytes.compare(0, 5, "solid"), 0) << "a binary header must not look like the text form";
    uint32_t count = 0;
    // The triangle count sits at bytes 80..83, read little-endian the same way FloatAt reads a
    // float.
    for (int k = 3; k >= 0; --k)
        count = (count << 8) | uint8_t(bytes[80 + size_t(k)]);
    // Each record is 12 floats (48 bytes) plus 2 attribute bytes. For example, a count of 2
    // requires exactly 84 + 100 = 184 bytes.
    EXPECT_EQ(bytes.size(), 84 + 50 * size_t(count));
    std::vector<TReadTriangle> triangles(count);
    for (size_t t = 0; t < count; ++t) {
        // Record t starts at 84 + 50 t. The normal is at offsets 0..11 and the corners at 12, 24
        // and 36.
        const size_t at = 84 + 50 * t;
        for (size_t k = 0; k < 3; ++k)
            triangles[t].Normal[k] = FloatAt(bytes, at + 4 * k);
        for (size_t c = 0; c < 3; ++c)
            for (size_t k = 0; k < 3; ++k)
                triangles[t].Corner[c][k] = FloatAt(bytes, at + 12 + 12 * c + 4 * k);
        // The attribute byte count of every record must be zero.
        EXPECT_EQ(bytes[at + 48], 0);
        EXPECT_EQ(bytes[at + 49], 0);
    }
    return triangles;
}

// Counters filled by CheckSolid. Min and Max start at plus and minus 1e30, so the first corner
// replaces them; with no triangles they stay at those values.
struct TSolidReport {
    size_t Triangles = 0;
    size_t BadEdges = 0; // directed edges not matched by exactly one opposite edge
    size_t ZeroArea = 0;
    size_t WrongNormals = 0; // stored normals that disagree with the winding
    double Volume = 0;       // positive when the normals point outward
    TPoint Min{1e30f, 1e30f, 1e30f};
    TPoint Max{-1e30f, -1e30f, -1e30f};
};

// A closed, consistently oriented solid: every edge a -> b appears once and b -> a once.
TSolidReport CheckSolid(const std::vector<TReadTriangle>& triangles)
{
    TSolidReport report;
    report.Triangles = triangles.size();
    // Edges are keyed by exact float corner values, so two triangles pair up only where their
    // shared corners are equal floats. The smallest mismatch shows up as bad edges.
    std::map<std::pair<TPoint, TPoint>, int> edges;
    for (const TReadTriangle& t : triangles) {
        for (int c = 0; c < 3; ++c) {
            // Records the directed edge from corner c to the next corner in winding order.
            ++edges[{t.Corner[c], t.Corner[(c + 1) % 3]}];
            for (int k = 0; k < 3; ++k) {
                report.Min[size_t(k)] = std::min(report.Min[size_t(k)], t.Corner[c][size_t(k)]);
                report.Max[size_t(k)] = std::max(report.Max[size_t(k)], t.Corner[c][size_t(k)]);
            }
        }
        double a[3], b[3], n[3];
        for (size_t k = 0; k < 3; ++k) {
            // The edge vectors are taken in double, so the cross product does not lose the
            // precision of the float coordinates.
            a[k] = double(t.Corner[1][k]) - t.Corner[0][k];
            b[k] = double(t.Corner[2][k]) - t.Corner[0][k];
        }
        n[0] = a[1] * b[2] - a[2] * b[1];
        n[1] = a[2] * b[0] - a[0] * b[2];
        n[2] = a[0] * b[1] - a[1] * b[0];
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A zero cross product means a degenerate triangle. Such a triangle is counted and then
        // left out of the normal and volume checks.
        if (length == 0) {
            ++report.ZeroArea;
            continue;
        }
        // The dot product of the unnormalised winding normal with the stored normal is length
        // times the cosine, for a unit stored normal. The 0.999 bound therefore lets a unit normal
        // pass only within about 2.6 degrees of the winding's direction.
        if (n[0] * t.Normal[0] + n[1] * t.Normal[1] + n[2] * t.Normal[2] < 0.999 * length)
            ++report.WrongNormals;
        const auto& p = t.Corner;
        // Adds the signed volume p0 · (p1 × p2) / 6 of the tetrahedron from the origin to the
        // triangle. Summed over a closed surface, this gives the enclosed volume, positive when
        // the winding is counter-clockwise seen from outside.
        report.Volume += (double(p[0][0]) * (double(p[1][1]) * p[2][2] - double(p[1][2]) * p[2][1]) -
                          double(p[0][1]) * (double(p[1][0]) * p[2][2] - double(p[1][2]) * p[2][0]) +
                          double(p[0][2]) * (double(p[1][0]) * p[2][1] - double(p[1][1]) * p[2][0])) /
                         6.0;
    }
    // Each directed edge must occur once and its reverse once. An edge used twice, or one without
    // a reverse, is counted, and so is each direction of a mismatched pair.
    for (const auto& [edge, count] : edges) {
        const auto opposite = edges.find({edge.second, edge.first});
        if (count != 1 || opposite == edges.end() || opposite->second != 1)
            ++report.BadEdges;
    }
    return report;
}

// Wraps a grid in a TTerrainSource with the given east and north spacings (10 m by default) and
// samples it within budgetK.
TTerrainSamples SamplesOf(const TTopoGrid& grid, int32_t budgetK = 1000, double dx = 10, double dy = 10)
{
    TTerrainSource source;
    source.Grid = &grid;
    source.EastSpacing = dx;
    source.NorthSpacing = dy;
    return SampleTerrain(source, budgetK);
}

struct TSolidCase {
    const char* Name;
    std::unique_ptr<TTopoGrid> Grid;
    int32_t BudgetK;
};

// Three grids: the smallest possible 2 x 2, a 4 x 3 grid with void cells on its diagonal, and
// hills with a budget of 4 so that the samples are thinned.
std::vector<TSolidCase> SolidCases()
{
    std::vector<TSolidCase> cases;
    cases.push_back({"2 x 2", GridOf({{10, 20}, {30, 40}}), 1000});
    cases.push_back(
        {"voids", GridOf({{TopoVoidValue, 5, 9}, {7, TopoVoidValue, 3}, {1, 2, TopoVoidValue}, {4, 4, 4}}), 1000});
    cases.push_back({"thinned hills", test::HillsGrid(120, 70), 4});
    return cases;
}

TEST(STLWriterTest, SolidsAreClosedOrientedOutwardAndSitOnTheOrigin)
{
    for (const TSolidCase& c : SolidCases()) {
        SCOPED_TRACE(c.Name);
        const TTerrainSamples samples = SamplesOf(*c.Grid, c.BudgetK);
        const int32_t nx = samples.Counts.NX;
        const int32_t ny = samples.Counts.NY;
        const TPrintSolid solid = BuildPrintSolid(samples, {});
        const TSolidReport report = CheckSolid(ReadSTL(STLBytes(solid)));
        // The top contributes two triangles per cell, plus three triangles for each of the 2 (nx -
        // 1 + ny - 1) sample intervals round the rim. For example, 2 x 2 samples give 2 + 3 · 2 ·
        // 2 = 14.
        EXPECT_EQ(report.Triangles, size_t(2 * (nx - 1) * (ny - 1) + 3 * 2 * (nx - 1 + ny - 1)));
        EXPECT_EQ(report.BadEdges, 0u);
        EXPECT_EQ(report.ZeroArea, 0u);
        EXPECT_EQ(report.WrongNormals, 0u);
        EXPECT_GT(report.Volume, 0);
        // The solid must touch the origin exactly on all three axes.
        EXPECT_EQ(report.Min, (TPoint{0, 0, 0}));
        // With default options, lengths stay in metres, so x spans the full sampled width.
        EXPECT_FLOAT_EQ(report.Max[0], float((nx - 1) * samples.StepX));
        EXPECT_FLOAT_EQ(report.Max[1], float((ny - 1) * samples.StepY));
        // Exaggeration 2 over the highest sample, on a base of 5 % of the grid's range.
        const double range = samples.Extents.Max - samples.Extents.Min;
        const double highest = *std::max_element(samples.Heights.begin(), samples.Heights.end());
        // For the 2 x 2 grid (10..40): range 30 gives a base of 30 · 2 · 0.05 = 3, and the top is
        // 3 + (40 - 10) · 2 = 63.
        EXPECT_NEAR(report.Max[2], range * 2 * 0.05 + (highest - samples.Extents.Min) * 2, 1e-3);
    }
}

// The distance in metres from (east, south) to the nearest segment of the path.
double DistanceToPath(double east, double south, const TTrackPath& path)
{
    // Projects the point onto each segment and keeps the smallest distance. A path of fewer than
    // two points returns 1e300.
    double best = 1e300;
    for (size_t k = 0; k + 1 < path.size(); ++k) {
        const double dx = path[k + 1].East - path[k].East, dy = path[k + 1].South - path[k].South;
        const double t =
            std::clamp(((east - path[k].East) * dx + (south - path[k].South) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        best = std::min(best, std::hypot(path[k].East + t * dx - east, path[k].South + t * dy - south));
    }
    return best;
}

// A track raises exactly the top corners within half its width of the path by its height; the
// solid stays closed. Wide: the width rules; narrow: half a sample diagonal keeps it unbroken.
TEST(STLWriterTest, TrackRidgeRaisesTheTopAlongThePathAndStaysClosed)
{
    const auto grid = test::HillsGrid(120, 70);
    const TTerrainSamples samples = SamplesOf(*grid, 4); // thinned: samples 20 m and more apart
    // The width and depth in metres of the sampled area, from the first to the last sample.
    const double width = (samples.Counts.NX - 1) * samples.StepX, depth = (samples.Counts.NY - 1) * samples.StepY;
    const TTrackPath path{{100, 80}, {600, 300}, {650, 600}, {1000, 620}};
    TPrintOptions options;
    options.PrintSizeMM = 120;
    // PrintSizeMM maps the longer side to 120 mm, so scale is millimetres per metre and converts
    // print coordinates back to ground metres.
    const double scale = 120 / std::max(width, depth); // mm a metre
    const TPrintSolid plain = BuildPrintSolid(samples, options);
    for (const double widthMM : {6.0, 0.2}) {
        SCOPED_TRACE(widthMM);
        // A ridge over the path, 6 or 0.2 mm wide and 1.5 high, which is the lift expected below.
        const TTrackRidge ridge{{path}, widthMM, 1.5};
        const TPrintSolid raised = BuildPrintSolid(samples, options, &ridge);
        const TSolidReport report = CheckSolid(ReadSTL(STLBytes(raised)));
        EXPECT_EQ(report.BadEdges, 0u);
        EXPECT_EQ(report.ZeroArea, 0u);
        // The ridge only raises corners and never adds or removes any, so the raised and plain
        // corner arrays line up one to one.
        ASSERT_EQ(raised.Corners.size(), plain.Corners.size());
        // Half the width converted to metres, but never less than half a sample diagonal. For the
        // 0.2 mm track the diagonal term decides.
        const double half = std::max(widthMM / 2 / scale, std::hypot(samples.StepX, samples.StepY) / 2);
        size_t raisedCorners = 0;
        for (size_t k = 0; k < plain.Corners.size(); k += 3) {
            // x and y must never move; only z may change.
            ASSERT_EQ(raised.Corners[k], plain.Corners[k]);
            ASSERT_EQ(raised.Corners[k + 1], plain.Corners[k + 1]);
            // A corner at z = 0 belongs to the floor, which the ridge must leave flat.
            if (plain.Corners[k + 2] == 0) { // the floor
                ASSERT_EQ(raised.Corners[k + 2], 0);
                continue;
            }
            // Converts back to metres. y grows northward while the path's South grows southward,
            // so south is measured down from the far edge, depth.
            const double east = plain.Corners[k] / scale, south = depth - plain.Corners[k + 1] / scale;
            const double distance = DistanceToPath(east, south, path);
            const double lift = double(raised.Corners[k + 2]) - plain.Corners[k + 2];
            // Within 1e-3 m of the rim, rounding can put a corner on either side, so no lift is
            // required there.
            if (std::abs(distance - half) < 1e-3)
                continue; // on the rim, either way
            ASSERT_NEAR(lift, distance < half ? 1.5 : 0.0, 1e-4) << east << ", " << south;
            raisedCorners += distance < half;
        }
        // Makes sure the check is not vacuous: at least one corner must have been lifted.
        EXPECT_GT(raisedCorners, 0u);
    }
}

TEST(STLWriterTest, NorthIsUpTheYAxis)
{
    // Only the north-east sample is high: it must land at the largest x and y.
    const auto grid = GridOf({{0, 0, 100}, {0, 0, 0}});
    const TPrintSolid solid = BuildPrintSolid(SamplesOf(*grid), {});
    float highest = -1;
    TPoint at{};
    // Steps 3 floats per corner. The strict comparison keeps the first of equally high corners.
    for (size_t k = 0; k < solid.Corners.size(); k += 3)
        if (solid.Corners[k + 2] > highest) {
            highest = solid.Corners[k + 2];
            at = {solid.Corners[k], solid.Corners[k + 1], solid.Corners[k + 2]};
        }
    EXPECT_EQ(at[0], 20);
    EXPECT_EQ(at[1], 10);
}

TEST(STLWriterTest, PrintSizeScalesTheLongerSideAndBaseMillimetresSetTheFloor)
{
    const auto grid = GridOf({{10, 20, 30, 40}, {30, 40, 50, 60}});
    // 4 columns by 2 rows at 100 m east and 50 m north span 3 · 100 = 300 m by 1 · 50 = 50 m.
    const TTerrainSamples samples = SamplesOf(*grid, 1000, 100, 50); // 300 m by 50 m
    TPrintOptions options;
    options.PrintSizeMM = 150;
    options.BaseMM = 3;
    const TSolidReport report = CheckSolid(ReadSTL(STLBytes(BuildPrintSolid(samples, options))));
    EXPECT_EQ(report.BadEdges, 0u);
    // The 300 m side becomes 150 mm, a scale of 0.5 mm per metre, so the 50 m depth becomes 25 mm.
    EXPECT_FLOAT_EQ(report.Max[0], 150);
    EXPECT_FLOAT_EQ(report.Max[1], 25);
    // 0.5 mm a metre, heights doubled: 50 m of range is 50 mm above the 3 mm base.
    EXPECT_FLOAT_EQ(report.Max[2], 3 + 50 * 2 * 0.5);

    // Without PrintSizeMM, lengths stay in metres, so the 3 mm base is 0.003. The heights 10..60
    // give 50 m of range, doubled to 100.
    TPrintOptions realSize;
    realSize.BaseMM = 3;
    const TSolidReport metres = CheckSolid(ReadSTL(STLBytes(BuildPrintSolid(samples, realSize))));
    EXPECT_FLOAT_EQ(metres.Max[2], 0.003f + 100);
}

TEST(STLWriterTest, NothingSolidIsRefusedWithAReason)
{
    // The single row has too few samples, the flat grid has no height range for a percentage base,
    // the hill has a zero base percentage, and negativeMM asks for a negative base.
    const auto row = GridOf({{1, 2, 3}});
    const auto flat = GridOf({{7, 7}, {7, 7}});
    const auto hill = GridOf({{1, 2}, {3, 4}});
    TPrintOptions zeroBase;
    zeroBase.BaseHeightPercent = 0;
    TPrintOptions negativeMM;
    negativeMM.BaseMM = -1;
    using testing::HasSubstr;
    using testing::ThrowsMessage;
    EXPECT_THAT([&] { BuildPrintSolid(SamplesOf(*row), {}); },
                ThrowsMessage<EKorvelaError>(HasSubstr("at least 2 samples in each direction")));
    EXPECT_THAT([&] { BuildPrintSolid(SamplesOf(*flat), {}); },
                ThrowsMessage<EKorvelaError>(HasSubstr("no thickness")));
    EXPECT_THAT([&] { BuildPrintSolid(SamplesOf(*hill), zeroBase); },
                ThrowsMessage<EKorvelaError>(HasSubstr("no thickness")));
    EXPECT_THAT([&] { BuildPrintSolid(SamplesOf(*hill), negativeMM); },
                ThrowsMessage<EKorvelaError>(HasSubstr("thicker than 0 mm")));
    // A flat terrain prints with a thickness given in millimetres.
    TPrintOptions millimetres;
    millimetres.BaseMM = 2;
    // The flat grid gets all its thickness from BaseMM and must still close.
    EXPECT_EQ(CheckSolid(ReadSTL(STLBytes(BuildPrintSolid(SamplesOf(*flat), millimetres)))).BadEdges, 0u);
}

// admesh, an independent STL checker, reads the file and finds nothing to repair.
TEST(STLWriterTest, AdmeshFindsNothingToRepair)
{
    if (!test::AdmeshInstalled())
        GTEST_SKIP() << "admesh is not installed (scripts/install-deps.sh installs it)";
    // The process id in the name keeps concurrent test runs from writing the same file. The one
    // path is overwritten for each case and removed at the end.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kv-stl-" + std::to_string(getpid()) + ".stl");
    for (const TSolidCase& c : SolidCases()) {
        SCOPED_TRACE(c.Name);
        WriteSTLFile(file, BuildPrintSolid(SamplesOf(*c.Grid, c.BudgetK), {}));
        const test::TAdmeshRun run = test::RunAdmesh(file);
        EXPECT_EQ(run.Status, 0);
        EXPECT_THAT(test::AdmeshRepairs(run.Report), testing::IsEmpty()) << run.Report;
        // AdmeshFigure returns an optional, so a figure missing from the report compares unequal
        // and fails.
        EXPECT_EQ(test::AdmeshFigure(run.Report, "Number of parts"), 1.0);
        // value_or(-1) makes a missing volume fail as well.
        EXPECT_GT(test::AdmeshFigure(run.Report, "Volume").value_or(-1), 0);
    }
    std::filesystem::remove(file);
}

} // namespace
} // namespace kv
