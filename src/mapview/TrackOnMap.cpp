/*
 * Places GPS track paths on a map picture. TrackSegmentsOnMap cuts each step between two finite
 * points to the frame's cell area and rounds its ends to picture pixels; DrawTrackSegments draws
 * those segments clipped to MapCellPixels of the same frame, so both calls need the same frame.
 */
#include "mapview/TrackOnMap.h"

#include "platform/Canvas.h"

#include <cmath>

namespace kv {

namespace {

// Cuts the step a -> b to the box [lo, hi] (Liang-Barsky); false when no part of it is inside.
bool ClipStep(TCellPoint& a, TCellPoint& b, const TCellPoint& lo, const TCellPoint& hi)
{
    // t0 and t1 bound the kept part of the step as fractions from a (0) to b (1); each edge can
    // only raise t0 or lower t1.
    double t0 = 0.0, t1 = 1.0;
    const double dc = b.Col - a.Col, dr = b.Row - a.Row;
    // Each edge as p x t <= q.
    const double p[4] = {-dc, dc, -dr, dr};
    const double q[4] = {a.Col - lo.Col, hi.Col - a.Col, a.Row - lo.Row, hi.Row - a.Row};
    for (int k = 0; k < 4; ++k) {
        // A step parallel to an edge is either wholly inside it or wholly outside.
        if (p[k] == 0.0) {
            if (q[k] < 0.0)
                return false;
            continue;
        }
        // E.g. a.Col 0, b.Col 10, hi.Col 5: t = 5 / 10 = 0.5 lowers t1 to 0.5.
        const double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // Both new ends are measured from the original a, which is overwritten first.
    const TCellPoint from = a;
    a = {from.Col + t0 * dc, from.Row + t0 * dr};
    b = {from.Col + t1 * dc, from.Row + t1 * dr};
    return true;
}

bool Placed(const TCellPoint& p)
{
    return std::isfinite(p.Col) && std::isfinite(p.Row);
}

} // namespace

std::vector<TMapSegment> TrackSegmentsOnMap(std::span<const TCellPath> paths, const TMapCellFrame& frame)
{
    std::vector<TMapSegment> segments;
    if (frame.Cols <= 0 || frame.Rows <= 0)
        return segments;
    // The area reaches half a cell beyond the outer cell centres.
    const TCellPoint lo{frame.C0 - 0.5, frame.R0 - 0.5};
    const TCellPoint hi{frame.C0 + frame.Cols - 0.5, frame.R0 + frame.Rows - 0.5};
    const auto pixel = [&](const TCellPoint& p) {
        return TPoint{int32_t(std::lround(frame.X0 + (p.Col - frame.C0) * frame.Scale)),
                      int32_t(std::lround(frame.Y0 + (p.Row - frame.R0) * frame.Scale))};
    };
    for (const TCellPath& path : paths)
        for (size_t i = 1; i < path.size(); ++i) {
            TCellPoint a = path[i - 1], b = path[i];
            if (Placed(a) && Placed(b) && ClipStep(a, b, lo, hi))
                segments.push_back({pixel(a), pixel(b)});
        }
    return segments;
}

TRect MapCellPixels(const TMapCellFrame& frame)
{
    const auto edge = [&](double origin, int32_t cells) {
        // E.g. X0 0, Scale 4, 10 columns: left edge ceil(-2) = -2, right edge ceil(38) = 38.
        return int32_t(std::ceil(origin + (cells - 0.5) * frame.Scale));
    };
    return {edge(frame.X0, 0), edge(frame.Y0, 0), edge(frame.X0, frame.Cols), edge(frame.Y0, frame.Rows)};
}

void DrawTrackSegments(TBitmap& picture, std::span<const TMapSegment> segments, const TMapCellFrame& frame,
                       TColor color, int32_t width)
{
    TCanvas canvas(picture);
    canvas.SetClipRect(MapCellPixels(frame));
    canvas.Pen.Color = color;
    canvas.Pen.Width = width;
    for (const TMapSegment& s : segments)
        canvas.Line(s.From, s.To, leDrawLast);
}

} // namespace kv
