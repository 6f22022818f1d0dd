#include "terrain/AdaptiveMesh.h"

#include "GreedyMesher.h"
#include "MesherGrid.h"
#include "StripSeams.h"
#include "platform/HugePages.h"
#include "platform/KVError.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <thread>

namespace kv {

namespace {

constexpr int64_t MaxSamples = 500'000'000;

void CheckInput(const TElevationGridView& grid, const TAdaptiveLimits& limits)
{
    if (grid.Width < 0 || grid.Height < 0 || (grid.CellCount() > 0 && !grid.Cells))
        throw EKorvelaError("Adaptive mesh: the grid has no samples");
    if (grid.CellCount() > MaxSamples)
        throw EKorvelaError("Adaptive mesh: a grid of " + std::to_string(grid.Width) + " x " +
                            std::to_string(grid.Height) + " samples is more than the mesh can index (" +
                            std::to_string(MaxSamples / 1'000'000) + " M samples)");
    if (!std::isfinite(limits.MaxError) || limits.MaxError < 0)
        throw EKorvelaError("Adaptive mesh: the maximum error must be a number of 0 or more");
    if (limits.MaxTriangles < 0)
        throw EKorvelaError("Adaptive mesh: the triangle limit must be 0 or more");
}

// The kept triangles with their vertices numbered in first use, counter-clockwise seen from above
// (the triangulation's positive order in grid coordinates, whose rows run south, is clockwise).
// Samples on a seam are one vertex for both strips.
void Collect(const TElevationGridView& grid, const std::vector<std::unique_ptr<detail::TGreedyMesher>>& strips,
             TAdaptiveMesh& mesh)
{
    std::vector<int32_t> seamVertex(size_t(grid.Height), -1); // per row, on the strip's west seam
    int32_t westColumn = -1;
    for (const auto& strip : strips) {
        std::vector<int32_t> number(strip->PointCount(), -1);
        auto vertex = [&](int32_t p) {
            if (number[size_t(p)] < 0) {
                const detail::TPoint at = strip->Point(p);
                if (at.X == westColumn && seamVertex[size_t(at.Y)] >= 0) {
                    number[size_t(p)] = seamVertex[size_t(at.Y)];
                } else {
                    number[size_t(p)] = int32_t(mesh.Vertices.size());
                    mesh.Vertices.push_back({at.X, at.Y, 0.0f}); // height below
                }
            }
            return uint32_t(number[size_t(p)]);
        };
        strip->ForEachKeptTriangle([&](int32_t p, int32_t q, int32_t r) {
            const uint32_t a = vertex(p), b = vertex(q), c = vertex(r);
            mesh.Triangles.insert(mesh.Triangles.end(), {a, c, b});
        });
        // The next strip's west seam is this strip's east column: remember its vertices.
        std::fill(seamVertex.begin(), seamVertex.end(), -1);
        westColumn = strip->EastColumn();
        for (int32_t p = 0; p < int32_t(strip->PointCount()); ++p)
            if (number[size_t(p)] >= 0 && strip->Point(p).X == westColumn)
                seamVertex[size_t(strip->Point(p).Y)] = number[size_t(p)];
    }
    // The heights lie scattered over the grid: asking for a few dozen ahead lets the reads overlap
    // instead of waiting for each in turn.
    constexpr size_t ahead = 32;
    const size_t count = mesh.Vertices.size();
    for (size_t v = 0; v < count; ++v) {
        if (v + ahead < count)
            __builtin_prefetch(&grid.Cells[size_t(mesh.Vertices[v + ahead].Y) * size_t(grid.Width) +
                                           size_t(mesh.Vertices[v + ahead].X)]);
        mesh.Vertices[v].Z = grid.At(mesh.Vertices[v].X, mesh.Vertices[v].Y);
    }
}

// Hands each strip's new seam samples to the neighbour across that seam; true when there were any.
bool Exchange(std::vector<std::unique_ptr<detail::TGreedyMesher>>& strips)
{
    bool any = false;
    std::vector<detail::TPoint> west, east;
    for (size_t i = 0; i < strips.size(); ++i) {
        const std::vector<detail::TPoint> points = strips[i]->TakeOutbox();
        any |= !points.empty();
        west.clear();
        east.clear();
        for (const detail::TPoint p : points)
            (p.X == strips[i]->EastColumn() ? east : west).push_back(p);
        if (i > 0)
            strips[i - 1]->Receive(west);
        if (i + 1 < strips.size())
            strips[i + 1]->Receive(east);
    }
    return any;
}

int64_t Kept(const std::vector<std::unique_ptr<detail::TGreedyMesher>>& strips)
{
    int64_t kept = 0;
    for (const auto& strip : strips)
        kept += strip->KeptTriangles();
    return kept;
}

// Refines every strip, each on its own thread, until its worst error is at most `threshold` or it
// has `share` more triangles (0: no share). Each strip's stop depends on its own state only, so
// the result does not depend on how the threads are scheduled.
void RunPhase(std::vector<std::unique_ptr<detail::TGreedyMesher>>& strips, double threshold, int64_t share)
{
    auto refine = [&](detail::TGreedyMesher& strip) {
        const int64_t stop = share > 0 ? strip.KeptTriangles() + share : INT64_MAX;
        while (strip.WorstError() > threshold && strip.KeptTriangles() < stop)
            strip.InsertWorst();
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < strips.size(); ++i)
        threads.emplace_back([&, i] { refine(*strips[i]); });
    refine(*strips[0]);
    for (std::thread& thread : threads)
        thread.join();
}

// One insertion at a time into whichever strip holds the worst candidate: the global greedy
// order, exactly, for the last triangles of a count.
void FinishInOrder(std::vector<std::unique_ptr<detail::TGreedyMesher>>& strips, const TAdaptiveLimits& limits,
                   const TAdaptiveProgress& progress)
{
    for (int64_t step = 1;; ++step) {
        detail::TGreedyMesher* worst = strips.front().get();
        for (const auto& strip : strips)
            if (strip->WorstError() > worst->WorstError())
                worst = strip.get();
        if (worst->WorstError() <= limits.MaxError)
            break;
        if (limits.MaxTriangles > 0 && Kept(strips) >= limits.MaxTriangles)
            break;
        worst->InsertWorst();
        if (strips.size() > 1)
            Exchange(strips);
        if (progress && step % 65536 == 0 && !progress(Kept(strips)))
            break;
    }
}

} // namespace

TAdaptiveMesh BuildAdaptiveMesh(const TElevationGridView& grid, const TAdaptiveLimits& limits,
                                const TAdaptiveProgress& progress)
{
    CheckInput(grid, limits);
    TAdaptiveMesh mesh;
    if (grid.Width < 2 || grid.Height < 2)
        return mesh;
    // Strips side by side, one per thread, each at least 64 columns wide; small counts are not
    // worth the threads (and are met exactly by the single mesh).
    const int32_t cores = int32_t(std::min(2u, std::max(1u, std::thread::hardware_concurrency())));
    int32_t count = limits.Threads > 0 ? limits.Threads : cores;
    count = std::clamp(std::min(count, (grid.Width - 1) / 64), 1, 8);
    if (limits.MaxTriangles > 0 && limits.MaxTriangles < 20000)
        count = 1;
    // Left to the mesher, a grid of under a million samples takes one strip: it meshes in well
    // under a tenth of a second, and a seam would cost its small mesh a larger share of triangles.
    if (limits.Threads == 0 && int64_t(grid.Width) * grid.Height < 1'000'000)
        count = 1;
    const detail::TGridFacts facts =
        detail::PrepareGrid(grid, std::min(limits.Threads > 0 ? limits.Threads : cores, cores));
    // Seams where they split the foretold work evenly; room for each strip's foretold part.
    const detail::TStripPlan plan = detail::PlanStrips(grid, limits, count, 64);
    std::vector<std::unique_ptr<detail::TGreedyMesher>> strips;
    for (int32_t i = 0; i < count; ++i) {
        const size_t expected =
            limits.MaxTriangles > 0 ? size_t(double(limits.MaxTriangles) * plan.Shares[size_t(i)] * 1.1) + 1024 : 1024;
        strips.push_back(std::make_unique<detail::TGreedyMesher>(
            grid, facts, plan.Columns[size_t(i)], plan.Columns[size_t(i) + 1], i > 0, i + 1 < count, expected));
    }

    if (count > 1) {
        if (limits.MaxTriangles == 0) {
            // Every strip to the error limit, then again for the seam samples the others added.
            do
                RunPhase(strips, limits.MaxError, 0);
            while (Exchange(strips));
        } else {
            // Strips in step, error level by error level, so that together they insert what one
            // mesh would have; each level aims at part of the triangles still missing, judging
            // how the count grows as the level falls, and no strip takes more than its share of
            // what is left before 512 short of the count. The last few go in the exact order.
            const int64_t guard = limits.MaxTriangles - 512;
            double level = std::max(facts.Relief / 8, limits.MaxError);
            double lastLevel = 0;
            int64_t lastKept = 0;
            auto worst = [&] {
                double w = -1;
                for (const auto& strip : strips)
                    w = std::max(w, strip->WorstError());
                return w;
            };
            int64_t kept = Kept(strips);
            while (kept < guard && level > limits.MaxError && worst() > limits.MaxError) {
                RunPhase(strips, level, std::max<int64_t>(1, (guard - kept) / count));
                Exchange(strips);
                kept = Kept(strips);
                if (progress && !progress(kept))
                    break;
                double power = 2.0; // count against level: N ~ level^-power
                if (lastKept > 0 && kept > lastKept && lastLevel > level)
                    power =
                        std::clamp(std::log(double(kept) / double(lastKept)) / std::log(lastLevel / level), 0.5, 4.0);
                const double aim = double(kept) + 0.6 * double(limits.MaxTriangles - kept);
                lastLevel = level;
                lastKept = kept;
                level = std::max(limits.MaxError, level * std::pow(double(kept) / aim, 1.0 / power));
            }
        }
    }
    FinishInOrder(strips, limits, progress);

    size_t points = 0;
    for (const auto& strip : strips)
        points += strip->PointCount();
    mesh.Vertices.reserve(points);
    mesh.Triangles.reserve(size_t(Kept(strips)) * 3);
    PreferHugePages(mesh.Vertices.data(), mesh.Vertices.capacity() * sizeof(TGridVertex));
    PreferHugePages(mesh.Triangles.data(), mesh.Triangles.capacity() * sizeof(uint32_t));
    Collect(grid, strips, mesh);
    return mesh;
}

} // namespace kv
