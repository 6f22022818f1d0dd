/*
 * Measures how closely a triangle mesh over grid samples follows the grid. MeasureMeshError first
 * rejects vertices outside the grid and indices past the vertex list, then walks the samples each
 * triangle covers, span by span, with the raster helpers, and compares each sample with the height
 * of the triangle's plane above it. A bitmap shared by all triangles makes each sample count once.
 * A last sweep over that bitmap finds the samples with data that no triangle reached.
 */
#include "terrain/MeshError.h"

#include "TriangleRaster.h"
#include "platform/KVError.h"

#include <cmath>
#include <string>
#include <vector>

namespace kv {

TMeshErrorReport MeasureMeshError(const TElevationGridView& grid, std::span<const TGridVertex> vertices,
                                  std::span<const uint32_t> triangles)
{
    // Checked before any rasterising, so every span below stays inside the grid's cells and inside
    // the seen bitmap.
    for (size_t v = 0; v < vertices.size(); ++v)
        if (vertices[v].X < 0 || vertices[v].Y < 0 || vertices[v].X >= grid.Width || vertices[v].Y >= grid.Height)
            throw EKorvelaError("Mesh error: vertex " + std::to_string(v) + " lies outside the grid");
    // Index i belongs to triangle i / 3: index 7 is the second corner of triangle 2.
    for (size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] >= vertices.size())
            throw EKorvelaError("Mesh error: triangle " + std::to_string(i / 3) + " names vertex " +
                                std::to_string(triangles[i]) + " of " + std::to_string(vertices.size()));

    // Samples on shared edges lie under two triangles: each is counted under the first only.
    std::vector<bool> seen(size_t(grid.CellCount()), false);
    TMeshErrorReport report;
    double sumOfSquares = 0;
    // The i + 2 bound ignores a trailing incomplete triple of indices.
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const TGridVertex& va = vertices[triangles[i]];
        const TGridVertex& vb = vertices[triangles[i + 1]];
        const TGridVertex& vc = vertices[triangles[i + 2]];
        const detail::TPoint a{va.X, va.Y}, b{vb.X, vb.Y}, c{vc.X, vc.Y};
        if (detail::Orient(a, b, c) == 0)
            continue; // no area, no samples of its own
        const detail::TPlane plane(a, va.Z, b, vb.Z, c, vc.Z);
        detail::ForEachSpan(a, b, c, [&](int32_t y, int32_t x0, int32_t x1) {
            const size_t rowStart = size_t(y) * size_t(grid.Width);
            const double start = plane.RowStart(y);
            for (int32_t x = x0; x <= x1; ++x) {
                // The first triangle to reach a sample owns it; later triangles sharing that edge
                // skip it.
                if (seen[rowStart + size_t(x)])
                    continue;
                seen[rowStart + size_t(x)] = true;
                const float sample = grid.Cells[rowStart + size_t(x)];
                if (grid.IsVoid(sample)) {
                    ++report.VoidSamplesCovered;
                    continue;
                }
                // The plane's height at column x is its value at the row's start plus its slope
                // along x times x.
                const double error = std::fabs(double(sample) - (start + plane.DZDX * x));
                report.MaxError = std::max(report.MaxError, error);
                sumOfSquares += error * error;
                ++report.CheckedSamples;
            }
        });
    }
    // Samples that no triangle reached; void ones are not counted.
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i] && !grid.IsVoid(grid.Cells[i]))
            ++report.UncoveredSamples;
    // When nothing was checked (every covered sample void, or every triangle flat), RMSError stays
    // 0.
    if (report.CheckedSamples > 0)
        report.RMSError = std::sqrt(sumOfSquares / double(report.CheckedSamples));
    return report;
}

} // namespace kv
