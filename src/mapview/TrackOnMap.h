#pragma once
// GPS tracks over the maps: paths placed among a grid's cells (TCellPoint, NaN breaking a path)
// cut to the part of the grid a map shows and drawn on its picture as lines.

#include "dem/RasterWindow.h"
#include "platform/Bitmap.h"
#include "platform/Color.h"
#include "platform/Rect.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kv {

// Where a map's picture shows a grid: cells C0 .. C0 + Cols - 1 and rows R0 .. R0 + Rows - 1 (from
// the north), cell (C0 + i, R0 + j) at pixel (X0 + i x Scale, Y0 + j x Scale).
struct TMapCellFrame {
    int32_t C0 = 0;
    int32_t R0 = 0;
    int32_t Cols = 0;
    int32_t Rows = 0;
    double X0 = 0.0;
    double Y0 = 0.0;
    double Scale = 1.0;
};

// The elevation map of a cols x rows grid (DEMImage.h): a pixel per cell, row r from the north at
// y = r + 1.
inline TMapCellFrame ElevationMapFrame(int32_t cols, int32_t rows)
{
    return {0, 0, cols, rows, 0.0, 1.0, 1.0};
}

struct TMapSegment {
    TPoint From;
    TPoint To;
    friend bool operator==(const TMapSegment&, const TMapSegment&) = default;
};

using TCellPath = std::vector<TCellPoint>;

// The pieces of the paths over the frame's cells (up to half a cell beyond the outer centres), in
// picture pixels: each step between two placed points cut to that area. Empty when no part of
// any path lies on the grid.
std::vector<TMapSegment> TrackSegmentsOnMap(std::span<const TCellPath> paths, const TMapCellFrame& frame);

// The width the maps draw tracks with, in pixels: wide enough to stand out of contours and shading.
inline constexpr int32_t MapTrackWidth = 3;

// The pixels of the frame's cells: a cell covers the pixels nearer its centre than its neighbours'.
TRect MapCellPixels(const TMapCellFrame& frame);

// The segments as solid lines of `width` pixels in `color`, both ends drawn, kept within the
// frame's cells (a wide line does not spill into the picture's margin).
void DrawTrackSegments(TBitmap& picture, std::span<const TMapSegment> segments, const TMapCellFrame& frame,
                       TColor color, int32_t width = MapTrackWidth);

} // namespace kv
