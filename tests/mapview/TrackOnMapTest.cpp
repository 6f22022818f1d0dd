// GPS tracks over the maps: the paths cut to the grid a map shows, in its pixels, and drawn
// within the grid's pixels.

#include "mapview/TrackOnMap.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kv {
namespace {

// Unplaced track points are given as NaN coordinates. In the fifth case the NaN pair splits the
// path and leaves {1, 1} on its own, so only the {3, 3} to {4, 3} piece is drawn.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr TColor Magenta = 0xFF00FF;

TEST(TrackOnMap, PathsAreCutToTheGridInTheMapsPixels)
{
    struct TCase {
        std::string Name;
        std::vector<TCellPath> Paths;
        TMapCellFrame Frame;
        std::vector<TMapSegment> Expected;
    };
    const TMapCellFrame map = ElevationMapFrame(10, 10);
    // From the zoomed cases, DEM point (101, 52) lands at (5, 10) and (103, 52) at (15, 10), so x
    // = (col - 100) x 5 and y = (row - 50) x 5. Columns 10 to 90 lie wholly west of column 100 and
    // give nothing.
    const TMapCellFrame topo{100, 50, 10, 10, 0.0, 0.0, 5.0};
    // The corner case runs along x + y = -2, where no point has both coordinates non-negative, so
    // none of it enters the grid.
    const std::vector<TCase> cases = {
        {"inside, row r drawn at y = r + 1", {{{1, 1}, {4, 3}}}, map, {{{1, 2}, {4, 4}}}},
        {"across the east edge, cut half a cell past the last centre", {{{5, 5}, {15, 5}}}, map, {{{5, 6}, {10, 6}}}},
        {"across a corner outside the grid", {{{-3, 1}, {1, -3}}}, map, {}},
        {"wholly outside", {{{20, 20}, {30, 30}}}, map, {}},
        {"an unplaced point breaks the path", {{{1, 1}, {NaN, NaN}, {3, 3}, {4, 3}}}, map, {{{3, 4}, {4, 4}}}},
        {"a single point draws nothing", {{{2, 2}}}, map, {}},
        {"each path on its own", {{{1, 1}, {2, 1}}, {{5, 5}, {5, 6}}}, map, {{{1, 2}, {2, 2}}, {{5, 6}, {5, 7}}}},
        {"a topo grid's part of the DEM, zoomed", {{{101, 52}, {103, 52}}}, topo, {{{5, 10}, {15, 10}}}},
        {"beside the topo grid's part", {{{10, 52}, {90, 52}}}, topo, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TrackSegmentsOnMap(c.Paths, c.Frame), c.Expected);
    }
}

TEST(TrackOnMap, LinesStayWithinTheGridsPixels)
{
    // A 10 x 10 grid's map: 14 x 14 pixels, cells at x 0..9 and y 1..10, white margins.
    TBitmap picture(14, 14, pf32bit);
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 14; ++x)
            picture.SetPixel(x, y, clWhite);
    const TMapCellFrame frame = ElevationMapFrame(10, 10);
    const std::vector<TCellPath> paths = {{{2, 5}, {20, 5}}};
    const std::vector<TMapSegment> segments = TrackSegmentsOnMap(paths, frame);
    EXPECT_EQ(MapCellPixels(frame), (TRect{0, 1, 10, 11}));
    // The path, cut to {2, 6} .. {10, 6}, is drawn 3 pixels wide and covers rows 5 to 7.
    // MapCellPixels has an exclusive right edge at 10, so column 10 stays white even though the
    // segment ends there.
    DrawTrackSegments(picture, segments, frame, Magenta, 3);
    for (int32_t x = 2; x < 10; ++x)
        for (int32_t y = 5; y <= 7; ++y)
            EXPECT_EQ(picture.GetPixel(x, y), Magenta) << x << "," << y;
    EXPECT_EQ(picture.GetPixel(10, 6), clWhite) << "the margin right of the grid";
    EXPECT_EQ(picture.GetPixel(1, 6), clWhite) << "before the path's start";
    EXPECT_EQ(picture.GetPixel(5, 4), clWhite) << "above the 3-pixel line";
    EXPECT_EQ(picture.GetPixel(5, 8), clWhite) << "below it";
}

} // namespace
} // namespace kv
