#include "mapview/TriangleContours.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kv {

namespace {

// The next level; a level so large that adding the interval no longer changes it ends the loop
// instead of repeating forever.
double NextLevel(double level, double interval)
{
    const double next = level + interval;
    return next == level ? INFINITY : next;
}

// The segment at `level` between the crossings of edges a-b and c-d (each first end lower).
void Segment(TContourSink& sink, double level, const TContourVertex& a, const TContourVertex& b,
             const TContourVertex& c, const TContourVertex& d)
{
    if (a.Z == b.Z || c.Z == d.Z)
        return;
    const double t1 = (level - a.Z) / (b.Z - a.Z);
    const double t2 = (level - c.Z) / (d.Z - c.Z);
    sink.Segment(level, a.X + t1 * (b.X - a.X), a.Y + t1 * (b.Y - a.Y), c.X + t2 * (d.X - c.X), c.Y + t2 * (d.Y - c.Y));
}

// A vertex with the first level not below its elevation.
struct TLevelledVertex {
    TContourVertex At;
    double FirstLevel;
};

// Traces one triangle whose vertices carry their first levels.
void TraceLevelledTriangle(TLevelledVertex v0, TLevelledVertex v1, TLevelledVertex v2, double interval,
                           TContourSink& sink)
{
    if (v0.At.Z < TopoContourFloor || v1.At.Z < TopoContourFloor || v2.At.Z < TopoContourFloor)
        return;
    if (v0.At.Z > v2.At.Z)
        std::swap(v0, v2);
    if (v0.At.Z > v1.At.Z)
        std::swap(v0, v1);
    if (v1.At.Z > v2.At.Z)
        std::swap(v1, v2);
    const TContourVertex& a = v0.At;
    const TContourVertex& b = v1.At;
    const TContourVertex& c = v2.At;
    for (double level = v0.FirstLevel; level <= b.Z; level = NextLevel(level, interval)) {
        Segment(sink, level, a, b, a, c);
        if (level == b.Z)
            Segment(sink, level, a, b, b, c);
    }
    for (double level = v1.FirstLevel; level <= c.Z; level = NextLevel(level, interval)) {
        Segment(sink, level, b, c, a, c);
        if (level == b.Z)
            Segment(sink, level, b, c, a, b);
    }
}

} // namespace

void TraceTriangle(TContourVertex v0, TContourVertex v1, TContourVertex v2, double interval, TLevelRule firstLevel,
                   TContourSink& sink)
{
    TraceLevelledTriangle({v0, firstLevel(v0.Z, interval)}, {v1, firstLevel(v1.Z, interval)},
                          {v2, firstLevel(v2.Z, interval)}, interval, sink);
}

bool TraceGridContours(const TTopoGrid& grid, const TGridLayout& layout, double interval, TLevelRule firstLevel,
                       TContourSink& sink, const TAbortRequested& abortRequested,
                       const TProcessMessages& processMessages, int32_t messageEvery)
{
    if (!(interval > 0.0))
        return true;
    const int32_t endCol = std::min(layout.EndCol, grid.Cols());
    const int32_t endRow = std::min(layout.EndRow, grid.Rows());
    const int32_t firstCol = std::max(layout.FirstCol, 0);
    const int32_t firstRow = std::max(layout.FirstRow, 0);
    // The grid is stored column by column: the two rows of points a row of cells needs are copied
    // out once each, instead of four loads a cell each on another cache line, and each point's
    // first level is found once instead of once for every cell and triangle it belongs to.
    // The rows come out of the grid BlockRows at a time, each column's run of them read in one
    // go: a row alone would take another cache line for every point.
    const size_t width = endCol > firstCol ? size_t(endCol - firstCol) : 0;
    constexpr int32_t BlockRows = 8;
    std::vector<double> blockValues(width * BlockRows);
    std::vector<double> blockLevels(width * BlockRows);
    int32_t blockFirst = 0;
    int32_t blockEnd = 0;
    std::vector<double> north(width);
    std::vector<double> south(width);
    std::vector<double> northLevels(width);
    std::vector<double> southLevels(width);
    const auto copyRow = [&](int32_t r, std::vector<double>& row, std::vector<double>& levels) {
        if (r < blockFirst || r >= blockEnd) {
            blockFirst = r;
            blockEnd = std::min(endRow, r + BlockRows);
            const auto rows = size_t(blockEnd - blockFirst);
            for (size_t i = 0; i < width; ++i) {
                const double* run = grid.Column(firstCol + int32_t(i)) + r;
                for (size_t k = 0; k < rows; ++k) {
                    blockValues[k * width + i] = run[k];
                    blockLevels[k * width + i] = firstLevel(run[k], interval);
                }
            }
        }
        const size_t at = size_t(r - blockFirst) * width;
        std::copy_n(blockValues.begin() + ptrdiff_t(at), width, row.begin());
        std::copy_n(blockLevels.begin() + ptrdiff_t(at), width, levels.begin());
    };
    if (firstRow + 1 < endRow)
        copyRow(firstRow, north, northLevels);
    for (int32_t r = firstRow; r + 1 < endRow; ++r) {
        copyRow(r + 1, south, southLevels);
        const double y0 = layout.OriginY + (r - firstRow) * layout.StepY;
        const double y1 = layout.OriginY + (r + 1 - firstRow) * layout.StepY;
        for (int32_t c = firstCol; c + 1 < endCol; ++c) {
            const auto i = size_t(c - firstCol);
            // Most cells lie between two levels: their lowest first level (the rule never falls
            // as z rises) lies above their highest corner, and neither triangle draws anything.
            const double high = std::max(std::max(north[i], north[i + 1]), std::max(south[i], south[i + 1]));
            const double lowestLevel =
                std::min(std::min(northLevels[i], northLevels[i + 1]), std::min(southLevels[i], southLevels[i + 1]));
            if (lowestLevel > high)
                continue;
            const double x0 = layout.OriginX + (c - firstCol) * layout.StepX;
            const double x1 = layout.OriginX + (c + 1 - firstCol) * layout.StepX;
            const TLevelledVertex nw{{x0, y0, north[i]}, northLevels[i]};
            const TLevelledVertex ne{{x1, y0, north[i + 1]}, northLevels[i + 1]};
            const TLevelledVertex se{{x1, y1, south[i + 1]}, southLevels[i + 1]};
            const TLevelledVertex sw{{x0, y1, south[i]}, southLevels[i]};
            TraceLevelledTriangle(nw, ne, se, interval, sink);
            TraceLevelledTriangle(nw, se, sw, interval, sink);
        }
        north.swap(south);
        northLevels.swap(southLevels);
        if (abortRequested && abortRequested())
            return false;
        if (processMessages && messageEvery > 0 && (r - firstRow) % messageEvery == 0)
            processMessages();
    }
    return true;
}

} // namespace kv
