#include "StripSeams.h"

#include <algorithm>
#include <cmath>

namespace kv::detail {

namespace {

// The thinned grid has about this many samples: its mesh takes a few milliseconds.
constexpr int64_t ThinnedSamples = 65536;

TStripPlan EqualStrips(int32_t width, int32_t count)
{
    TStripPlan plan;
    for (int32_t i = 0; i <= count; ++i)
        plan.Columns.push_back(int32_t(int64_t(width - 1) * i / count));
    plan.Shares.assign(size_t(count), 1.0 / count);
    return plan;
}

} // namespace

TStripPlan PlanStrips(const TElevationGridView& grid, const TAdaptiveLimits& limits, int32_t count, int32_t minWidth)
{
    const auto step = int32_t(std::ceil(std::sqrt(double(grid.CellCount()) / double(ThinnedSamples))));
    if (count < 2 || step < 2)
        return EqualStrips(grid.Width, count);
    const int32_t width = (grid.Width - 1) / step + 1, height = (grid.Height - 1) / step + 1;
    std::vector<float> thinned(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            thinned[size_t(y) * size_t(width) + size_t(x)] = grid.At(x * step, y * step);

    // The same error limit, or the count scaled by the samples; capped, so that a small error
    // limit does not refine the thinned grid to the sample.
    TAdaptiveLimits quick;
    quick.Threads = 1;
    quick.MaxError = limits.MaxError;
    const int64_t cap = std::max<int64_t>(1024, int64_t(width) * height / 8);
    quick.MaxTriangles =
        limits.MaxTriangles > 0 ? std::clamp<int64_t>(limits.MaxTriangles / (int64_t(step) * step), 1024, cap) : cap;
    const TAdaptiveMesh mesh = BuildAdaptiveMesh({thinned.data(), width, height, grid.VoidLimit}, quick);
    if (mesh.TriangleCount() < size_t(16 * count))
        return EqualStrips(grid.Width, count);

    // Triangles per column of the full grid, by their centres.
    std::vector<double> perColumn(size_t(grid.Width), 0.0);
    for (size_t i = 0; i < mesh.Triangles.size(); i += 3) {
        const double centre = (mesh.Vertices[mesh.Triangles[i]].X + mesh.Vertices[mesh.Triangles[i + 1]].X +
                               mesh.Vertices[mesh.Triangles[i + 2]].X) *
                              step / 3.0;
        perColumn[size_t(std::clamp(int32_t(centre), 0, grid.Width - 1))] += 1.0;
    }
    const double total = double(mesh.TriangleCount());
    TStripPlan plan;
    plan.Columns.push_back(0);
    double sum = 0;
    int32_t x = 0;
    for (int32_t i = 1; i < count; ++i) {
        const double aim = total * i / count;
        while (x < grid.Width - 1 && sum + perColumn[size_t(x)] <= aim)
            sum += perColumn[size_t(x++)];
        // Each strip keeps its least width, also those still to come.
        const int32_t seam = std::clamp(x, plan.Columns.back() + minWidth, grid.Width - 1 - (count - i) * minWidth);
        plan.Columns.push_back(seam);
    }
    plan.Columns.push_back(grid.Width - 1);
    for (int32_t i = 0; i < count; ++i) {
        double part = 0;
        for (int32_t c = plan.Columns[size_t(i)]; c < plan.Columns[size_t(i) + 1]; ++c)
            part += perColumn[size_t(c)];
        plan.Shares.push_back(part / total);
    }
    return plan;
}

} // namespace kv::detail
