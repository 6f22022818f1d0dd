#include "terrain/AdaptiveMesh.h"

#include "GreedyMesher.h"
#include "platform/KVError.h"

#include <cmath>
#include <memory>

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

bool Done(const detail::TGreedyMesher& mesher, const TAdaptiveLimits& limits)
{
    const double worst = mesher.WorstError();
    if (worst <= limits.MaxError)
        return true;
    return limits.MaxTriangles > 0 && mesher.KeptTriangles() >= limits.MaxTriangles;
}

// The kept triangles with their vertices numbered in first use, counter-clockwise seen from above
// (the triangulation's positive order in grid coordinates, whose rows run south, is clockwise).
void Collect(const TElevationGridView& grid, const detail::TGreedyMesher& mesher, TAdaptiveMesh& mesh)
{
    std::vector<int32_t> number(mesher.PointCount(), -1);
    auto vertex = [&](int32_t p) {
        if (number[size_t(p)] < 0) {
            const detail::TPoint at = mesher.Point(p);
            number[size_t(p)] = int32_t(mesh.Vertices.size());
            mesh.Vertices.push_back({at.X, at.Y, grid.At(at.X, at.Y)});
        }
        return uint32_t(number[size_t(p)]);
    };
    mesher.ForEachKeptTriangle([&](int32_t p, int32_t q, int32_t r) {
        const uint32_t a = vertex(p), b = vertex(q), c = vertex(r);
        mesh.Triangles.insert(mesh.Triangles.end(), {a, c, b});
    });
}

} // namespace

TAdaptiveMesh BuildAdaptiveMesh(const TElevationGridView& grid, const TAdaptiveLimits& limits,
                                const TAdaptiveProgress& progress)
{
    CheckInput(grid, limits);
    TAdaptiveMesh mesh;
    if (grid.Width < 2 || grid.Height < 2)
        return mesh;
    const detail::TGridFacts facts = detail::ExamineGrid(grid);
    const size_t expected = limits.MaxTriangles > 0 ? size_t(limits.MaxTriangles) + 64 : 1024;
    detail::TGreedyMesher mesher(grid, facts, 0, grid.Width - 1, nullptr, nullptr, expected);
    for (int64_t step = 1; !Done(mesher, limits); ++step) {
        mesher.InsertWorst();
        if (progress && step % 65536 == 0 && !progress(mesher.KeptTriangles()))
            break;
    }
    mesh.Vertices.reserve(mesher.PointCount());
    mesh.Triangles.reserve(size_t(mesher.KeptTriangles()) * 3);
    Collect(grid, mesher, mesh);
    return mesh;
}

} // namespace kv
