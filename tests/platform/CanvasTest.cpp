/*
 * Tests for TCanvas drawing on TBitmap: lines and their end pixel, wide and dotted pens,
 * rectangles, FillRect, clipping, the inverting pen mode, ellipses, and CopyRect/StretchDraw. Each
 * test draws on a fresh bitmap from WhiteBitmap and then compares the result. Art turns pixels
 * into text rows, so a failing test prints a readable picture. Bytes compares raw row storage, and
 * DrawnPixels compares the set of touched coordinates. Table-driven cases name themselves through
 * SCOPED_TRACE, so a failure shows which case broke.
 */
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kv {
namespace {

using TArt = std::vector<std::string>;

// A white 24-bit bitmap of the size.
TBitmap WhiteBitmap(int32_t width, int32_t height)
{
    TBitmap bitmap(width, height, pf24bit);
    TCanvas canvas(bitmap);
    // Right and bottom are exclusive, so {0, 0, width, height} covers every pixel. The white comes
    // from the fresh canvas's brush, and FillRect paints whatever the brush style is.
    canvas.FillRect({0, 0, width, height});
    return bitmap;
}

// The picture as text: '.' for white, '#' for black, 'o' for any other colour.
TArt Art(const TBitmap& bitmap)
{
    TArt art;
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        std::string row;
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const TColor c = bitmap.GetPixel(x, y);
            // Every colour other than pure white and black becomes 'o'. That is how the red brush
            // fills in later tests show up.
            row += c == clWhite ? '.' : c == clBlack ? '#' : 'o';
        }
        art.push_back(row);
    }
    return art;
}

// Every stored byte of the rows.
std::string Bytes(const TBitmap& bitmap)
{
    std::string bytes;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        bytes.append(reinterpret_cast<const char*>(bitmap.ScanLine(y)), bitmap.RowBytes());
    return bytes;
}

// Coordinates of every non-white pixel. A set makes the comparison ignore drawing order, and
// erasing a coordinate that is not there does nothing.
std::set<std::pair<int32_t, int32_t>> DrawnPixels(const TBitmap& bitmap)
{
    std::set<std::pair<int32_t, int32_t>> pixels;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            if (bitmap.GetPixel(x, y) != clWhite)
                pixels.insert({x, y});
    return pixels;
}

TEST(Canvas, LinesCoverTheirEndPixelOnlyWhenAsked)
{
    struct Case {
        const char* name;
        TPoint from, to;
        TLineEnd end;
        TArt expected;
    };
    const Case cases[] = {
        {"flat, with end", {0, 0}, {4, 0}, leDrawLast, {"#####", ".....", "....."}},
        {"flat, without end", {0, 0}, {4, 0}, leOmitLast, {"####.", ".....", "....."}},
        {"backwards without end leaves out the left pixel", {4, 0}, {0, 0}, leOmitLast, {".####", ".....", "....."}},
        // y = x / 4: the half-way point at x = 2 goes to the smaller y, whichever way it is drawn.
        {"shallow tie", {0, 0}, {4, 1}, leDrawLast, {"###..", "...##", "....."}},
        {"shallow tie backwards", {4, 1}, {0, 0}, leDrawLast, {"###..", "...##", "....."}},
        {"shallow tie rising", {0, 1}, {4, 0}, leDrawLast, {"..###", "##...", "....."}},
        {"steep", {1, 0}, {2, 2}, leDrawLast, {".#...", ".#...", "..#.."}},
        {"steep without end", {1, 0}, {2, 2}, leOmitLast, {".#...", ".#...", "....."}},
        {"diagonal", {0, 0}, {2, 2}, leDrawLast, {"#....", ".#...", "..#.."}},
        {"point with end", {3, 1}, {3, 1}, leDrawLast, {".....", "...#.", "....."}},
        {"point without end", {3, 1}, {3, 1}, leOmitLast, {".....", ".....", "....."}},
        {"one step back and up, with end", {2, 1}, {1, 0}, leDrawLast, {".#...", "..#..", "....."}},
        {"one step, without end", {2, 1}, {3, 0}, leOmitLast, {".....", "..#..", "....."}},
        {"one step into the bitmap", {-1, 0}, {0, 1}, leDrawLast, {".....", "#....", "....."}},
        {"clipped by the bitmap", {-3, -1}, {7, 4}, leDrawLast, {"#....", ".##..", "...##"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap = WhiteBitmap(5, 3);
        TCanvas canvas(bitmap);
        canvas.Line(c.from, c.to, c.end);
        EXPECT_EQ(Art(bitmap), c.expected);
    }
}

// Random segments with fixed seed 7, so runs repeat. Ends range over -5 to 24, so some lie outside
// the 20 by 20 bitmap and exercise clipping. Each segment checks three things: drawing order does
// not matter; leOmitLast drops exactly b; and a fully inside segment has one pixel per step.
TEST(Canvas, LinesDoNotDependOnTheirDirection)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> coordinate(-5, 24);
    for (int i = 0; i < 500; ++i) {
        const TPoint a{coordinate(random), coordinate(random)};
        const TPoint b{coordinate(random), coordinate(random)};
        SCOPED_TRACE(testing::Message() << a.X << "," << a.Y << " - " << b.X << "," << b.Y);
        TBitmap forward = WhiteBitmap(20, 20), backward = WhiteBitmap(20, 20), open = WhiteBitmap(20, 20);
        TCanvas(forward).Line(a, b, leDrawLast);
        TCanvas(backward).Line(b, a, leDrawLast);
        TCanvas(open).Line(a, b, leOmitLast);
        ASSERT_EQ(Art(forward), Art(backward));
        // Without the end pixel: exactly the same pixels except b.
        std::set<std::pair<int32_t, int32_t>> expected = DrawnPixels(forward);
        // When b lies outside the bitmap, the erase does nothing and both sets must match in full.
        expected.erase({b.X, b.Y});
        ASSERT_EQ(DrawnPixels(open), expected);
        // One pixel per step along the longer axis, inside the bitmap.
        if (a.X >= 0 && a.X < 20 && a.Y >= 0 && a.Y < 20 && b.X >= 0 && b.X < 20 && b.Y >= 0 && b.Y < 20) {
            // For example, a = (2, 3) and b = (10, 5) give max(8, 2) + 1 = 9 pixels.
            ASSERT_EQ(DrawnPixels(forward).size(), size_t(std::max(std::abs(a.X - b.X), std::abs(a.Y - b.Y)) + 1));
        }
    }
}

// Width 3 on the horizontal line at y = 2 covers rows 1 to 3. Width 2 on the vertical line at x =
// 0 covers columns 0 and 1. leOmitLast drops row 4 in both columns.
TEST(Canvas, WidePensRepeatTheLineAcrossIt)
{
    TBitmap bitmap = WhiteBitmap(6, 5);
    TCanvas canvas(bitmap);
    canvas.Pen.Width = 3;
    canvas.Line({1, 2}, {4, 2}, leDrawLast);
    canvas.Pen.Width = 2;
    canvas.Line({0, 0}, {0, 4}, leOmitLast);
    EXPECT_EQ(Art(bitmap), (TArt{"##....", "#####.", "#####.", "#####.", "......"}));
}

// The dot pattern starts with a drawn pixel at the from point. Right to left from x = 5 therefore
// draws 5, 3 and 1. Without the end, 0 to 4 drops x = 4 and keeps 0 and 2.
TEST(Canvas, DottedPenDrawsEveryOtherPixelFromTheStart)
{
    struct Case {
        const char* name;
        TPoint from, to;
        TLineEnd end;
        TArt expected;
    };
    const Case cases[] = {
        {"left to right", {0, 0}, {5, 0}, leDrawLast, {"#.#.#."}},
        {"right to left starts at the right", {5, 0}, {0, 0}, leDrawLast, {".#.#.#"}},
        {"without end", {0, 0}, {4, 0}, leOmitLast, {"#.#..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap = WhiteBitmap(6, 1);
        TCanvas canvas(bitmap);
        canvas.Pen.Style = psDot;
        canvas.Line(c.from, c.to, c.end);
        EXPECT_EQ(Art(bitmap), c.expected);
    }
}

// The outline covers x = 0 to 4 and y = 0 to 3, which is 14 pixels. Going clockwise from (0, 0),
// pixels are drawn and skipped in turn. The top draws 0, 2 and 4. Down the right side it skips (4,
// 1), draws (4, 2) and skips (4, 3). Along the bottom leftwards it draws (3, 3) and (1, 3). Up the
// left side it draws (0, 2) and skips (0, 1). The pattern ends just before it returns to (0, 0).
TEST(Canvas, DottedRectangleRunsItsPatternOnceAroundClockwise)
{
    TBitmap bitmap = WhiteBitmap(6, 5);
    TCanvas canvas(bitmap);
    canvas.Pen.Style = psDot;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle({0, 0, 5, 4});
    EXPECT_EQ(Art(bitmap), (TArt{"#.#.#.", "......", "#...#.", ".#.#..", "......"}));
}

// Rectangle normalises swapped corners. The pen stays inside the exclusive bounds: {1, 1, 5, 4}
// outlines x = 1 to 4 and y = 1 to 3, leaving only x = 2 and 3 on row 2 for the red fill. A
// 2-pixel pen on the full 6 by 5 box leaves the same two fill pixels. A one-row rectangle is all
// outline.
TEST(Canvas, RectangleOutlinesWithThePenInsideItsBoundsAndFillsWithTheBrush)
{
    struct Case {
        const char* name;
        int32_t penWidth;
        TBrushStyle brush;
        TRect rect;
        TArt expected;
    };
    const Case cases[] = {
        {"outline and fill", 1, bsSolid, {1, 1, 5, 4}, {"......", ".####.", ".#oo#.", ".####.", "......"}},
        {"clear brush", 1, bsClear, {1, 1, 5, 4}, {"......", ".####.", ".#..#.", ".####.", "......"}},
        {"corners swapped", 1, bsClear, {5, 4, 1, 1}, {"......", ".####.", ".#..#.", ".####.", "......"}},
        {"wide pen", 2, bsSolid, {0, 0, 6, 5}, {"######", "######", "##oo##", "######", "######"}},
        {"one row", 1, bsSolid, {1, 2, 5, 3}, {"......", "......", ".####.", "......", "......"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap = WhiteBitmap(6, 5);
        TCanvas canvas(bitmap);
        canvas.Pen.Width = c.penWidth;
        // The aggregate sets colour first, then style.
        canvas.Brush = {clRed, c.brush};
        canvas.Rectangle(c.rect);
        EXPECT_EQ(Art(bitmap), c.expected);
    }
}

TEST(Canvas, FillRectCoversLeftTopUpToRightBottomExclusive)
{
    TBitmap bitmap = WhiteBitmap(5, 4);
    TCanvas canvas(bitmap);
    canvas.Brush = {clBlack, bsClear}; // FillRect paints whatever the style
    canvas.FillRect({1, 1, 3, 3});
    // Unlike Rectangle, FillRect does not swap corners: left 4 is past right 3, so the rectangle
    // is empty.
    canvas.FillRect({4, 0, 3, 2}); // empty: nothing
    EXPECT_EQ(Art(bitmap), (TArt{".....", ".##..", ".##..", "....."}));
}

// The clip {1, 1, 4, 3} allows x = 1 to 3 and y = 1 to 2. The top line falls entirely outside it.
// The second line keeps only x = 1 to 3. The pixel at (5, 3) is refused. The rectangle, with its
// black brush, shows only (3, 1) and (3, 2).
TEST(Canvas, ClipRectangleLimitsEveryOperation)
{
    TBitmap bitmap = WhiteBitmap(6, 4);
    TCanvas canvas(bitmap);
    canvas.SetClipRect({1, 1, 4, 3});
    canvas.Brush.Color = clBlack;
    canvas.Line({0, 0}, {5, 0}, leDrawLast);
    canvas.Line({0, 2}, {5, 2}, leDrawLast);
    canvas.SetPixel(5, 3, clBlack);
    canvas.Rectangle({3, 1, 9, 9});
    EXPECT_EQ(Art(bitmap), (TArt{"......", "...#..", ".###..", "......"}));
    const TBitmap white = WhiteBitmap(6, 4);
    // Inverted white is black. Only the clipped region turns black, which shows that CopyRect
    // honours the clip as well.
    canvas.CopyRect({0, 0, 6, 4}, white, {0, 0, 6, 4}, cmNotSrcCopy);
    EXPECT_EQ(Art(bitmap), (TArt{"......", ".###..", ".###..", "......"}));
    canvas.ClearClipRect();
    canvas.SetPixel(5, 3, clBlack);
    EXPECT_EQ(canvas.GetPixel(5, 3), clBlack);
    // Reading outside the bitmap returns clNone rather than a colour.
    EXPECT_EQ(canvas.GetPixel(6, 0), clNone);
}

// Each pixel format is filled with random stored values, then the same shapes are drawn twice with
// pmNot. The first pass must change the bytes, and the second must restore every byte. The width
// of 23 leaves partly used last bytes in 1- and 4-bit rows.
TEST(Canvas, InvertingTwiceRestoresThePictureInEveryFormat)
{
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(BitsPerPixel(format));
        TBitmap bitmap(23, 17, format);
        std::mt19937 random(3);
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 23; ++x)
                bitmap.SetValue(x, y, uint32_t(random()) & (format == pf32bit ? 0xFFFFFFFFu : bitmap.ValueMask()));
        const TBitmap original = bitmap;
        TCanvas canvas(bitmap);
        canvas.Pen.Mode = pmNot;
        canvas.Brush.Style = bsClear;
        // The lambda ends with width 1 and starts with psSolid, so both passes draw with identical
        // pens and invert the same pixels.
        auto drawAll = [&] {
            canvas.Pen.Style = psSolid;
            canvas.Line({-2, 3}, {30, 11}, leDrawLast);
            canvas.Line({4, 0}, {9, 16}, leOmitLast);
            canvas.Rectangle({2, 2, 15, 12});
            canvas.Ellipse({1, 1, 22, 16});
            canvas.Pen.Style = psDot;
            canvas.Rectangle({3, 3, 20, 14});
            canvas.Pen.Width = 3;
            canvas.Ellipse({0, 0, 12, 9});
            canvas.Pen.Width = 1;
        };
        drawAll();
        EXPECT_NE(Bytes(bitmap), Bytes(original));
        drawAll();
        EXPECT_EQ(Bytes(bitmap), Bytes(original));
    }
}

// In 24-bit, inverting white gives black. In 8-bit, the stored index is inverted instead: 5
// becomes 250 (255 - 5). The one-point line with leDrawLast touches only (0, 0).
TEST(Canvas, InvertModeFlipsColourBytesOrPaletteIndices)
{
    TBitmap rgb = WhiteBitmap(2, 1);
    TBitmap indexed(2, 1, pf8bit);
    indexed.SetValue(0, 0, 5);
    for (TBitmap* bitmap : {&rgb, &indexed}) {
        TCanvas canvas(*bitmap);
        canvas.Pen.Mode = pmNot;
        canvas.Pen.Color = clRed; // ignored when inverting
        canvas.Line({0, 0}, {0, 0}, leDrawLast);
    }
    EXPECT_EQ(rgb.GetPixel(0, 0), clBlack);
    EXPECT_EQ(rgb.GetPixel(1, 0), clWhite);
    EXPECT_EQ(indexed.GetValue(0, 0), 250u);
}

TEST(Canvas, EllipseOfTenByTenIsTheRoundShape)
{
    TBitmap bitmap = WhiteBitmap(10, 10);
    TCanvas canvas(bitmap);
    canvas.Brush.Color = clRed;
    canvas.Ellipse({0, 0, 10, 10});
    EXPECT_EQ(Art(bitmap), (TArt{"...####...", "..#oooo#..", ".#oooooo#.", "#oooooooo#", "#oooooooo#", "#oooooooo#",
                                 "#oooooooo#", ".#oooooo#.", "..#oooo#..", "...####..."}));
}

// Checks every box from 1 by 1 to 14 by 14 with pens 1 and 2. A one-pixel white margin surrounds
// the box inside the bitmap, so leaks outside the box show.
TEST(Canvas, EllipsesAreSymmetricTouchTheirBoxAndCloseTheirOutline)
{
    for (int32_t w = 1; w <= 14; ++w)
        for (int32_t h = 1; h <= 14; ++h)
            for (int32_t penWidth : {1, 2}) {
                SCOPED_TRACE(testing::Message() << w << " x " << h << ", pen " << penWidth);
                TBitmap bitmap = WhiteBitmap(w + 2, h + 2);
                TCanvas canvas(bitmap);
                canvas.Pen.Width = penWidth;
                canvas.Brush.Color = clRed;
                canvas.Ellipse({1, 1, w + 1, h + 1});
                const TArt art = Art(bitmap);
                // Left-right and top-bottom mirror images of themselves.
                for (int32_t y = 0; y < h + 2; ++y)
                    ASSERT_EQ(art[size_t(y)], std::string(art[size_t(y)].rbegin(), art[size_t(y)].rend()));
                // A row-reversed TArt is the picture flipped top to bottom. This mirror check,
                // with the row check above, also covers the bottom margin row and the right margin
                // column.
                ASSERT_EQ(art, TArt(art.rbegin(), art.rend()));
                // The w x h box turned by a quarter gives the transposed picture.
                TBitmap turned = WhiteBitmap(h + 2, w + 2);
                TCanvas turnedCanvas(turned);
                turnedCanvas.Pen.Width = penWidth;
                turnedCanvas.Brush.Color = clRed;
                turnedCanvas.Ellipse({1, 1, h + 1, w + 1});
                const TArt turnedArt = Art(turned);
                for (int32_t y = 0; y < h + 2; ++y)
                    for (int32_t x = 0; x < w + 2; ++x)
                        ASSERT_EQ(art[size_t(y)][size_t(x)], turnedArt[size_t(x)][size_t(y)]);
                // Nothing outside the box; every side of the box touched by the outline.
                ASSERT_EQ(art.front(), std::string(size_t(w + 2), '.'));
                ASSERT_EQ(art[1].find('#') != std::string::npos, true);
                ASSERT_EQ(art[size_t(h)].find('#') != std::string::npos, true);
                bool left = false, right = false;
                for (int32_t y = 1; y <= h; ++y) {
                    ASSERT_EQ(art[size_t(y)][0], '.');
                    left = left || art[size_t(y)][1] == '#';
                    right = right || art[size_t(y)][size_t(w)] == '#';
                }
                ASSERT_TRUE(left && right);
                // The fill never touches the outside: every fill pixel's four neighbours are drawn.
                for (int32_t y = 1; y <= h; ++y)
                    for (int32_t x = 1; x <= w; ++x)
                        if (art[size_t(y)][size_t(x)] == 'o') {
                            ASSERT_NE(art[size_t(y - 1)][size_t(x)], '.');
                            ASSERT_NE(art[size_t(y + 1)][size_t(x)], '.');
                            ASSERT_NE(art[size_t(y)][size_t(x - 1)], '.');
                            ASSERT_NE(art[size_t(y)][size_t(x + 1)], '.');
                        }
            }
}

// A 2 by 2 palette source stretched onto 4 by 4 gives each source pixel a 2 by 2 block. (1, 1)
// comes from index 1 (red), (2, 1) from index 2 (lime), and (1, 2) from index 3 (blue). (3, 3)
// comes from the unset source pixel, which reads as index 0, black. (4, 4) lies outside the
// destination rectangle and stays white.
TEST(Canvas, CopyRectConvertsStretchesAndInverts)
{
    TBitmap source(2, 2, pf8bit);
    source.SetPalette({clBlack, clRed, clLime, clBlue});
    source.SetValue(0, 0, 1);
    source.SetValue(1, 0, 2);
    source.SetValue(0, 1, 3);
    TBitmap dest = WhiteBitmap(5, 5);
    TCanvas canvas(dest);
    canvas.CopyRect({0, 0, 4, 4}, source, {0, 0, 2, 2});
    EXPECT_EQ(dest.GetPixel(1, 1), clRed);
    EXPECT_EQ(dest.GetPixel(2, 1), clLime);
    EXPECT_EQ(dest.GetPixel(1, 2), clBlue);
    EXPECT_EQ(dest.GetPixel(3, 3), clBlack);
    EXPECT_EQ(dest.GetPixel(4, 4), clWhite);
    canvas.CopyRect({4, 4, 5, 5}, source, {0, 0, 1, 1}, cmNotSrcCopy);
    EXPECT_EQ(dest.GetPixel(4, 4), InvertedColor(clRed));
    // Shrinking takes the pixel under each destination pixel's centre.
    TBitmap stripes(6, 1, pf24bit);
    for (int32_t x = 0; x < 6; ++x)
        stripes.SetPixel(x, 0, RGBColor(uint8_t(x), 0, 0));
    TBitmap small = WhiteBitmap(3, 1);
    // Six source pixels go onto three. Destination pixel i has its centre at i + 0.5, which maps
    // to source 2i + 1, giving sources 1, 3 and 5. The expected numbers are those RGBColor(x, 0,
    // 0) values compared as plain numbers.
    TCanvas(small).StretchDraw({0, 0, 3, 1}, stripes);
    EXPECT_EQ(small.GetPixel(0, 0), 1u);
    EXPECT_EQ(small.GetPixel(1, 0), 3u);
    EXPECT_EQ(small.GetPixel(2, 0), 5u);
}

// Row 0 starts as black, red, white, white, and row 2 is lime.
TEST(Canvas, CopyRectOutsideTheSourceLeavesTheDestinationAndMayOverlapItself)
{
    TBitmap bitmap = WhiteBitmap(4, 3);
    TCanvas canvas(bitmap);
    canvas.SetPixel(0, 0, clBlack);
    canvas.SetPixel(1, 0, clRed);
    canvas.Brush.Color = clLime;
    canvas.FillRect({0, 2, 4, 3});
    // The row is shifted right by one within the same bitmap. The result equals a copy of the
    // unchanged source, as if all of it were read before any of it was written, so row 0 becomes
    // black, black, red, white.
    canvas.CopyRect({1, 0, 4, 2}, bitmap, {0, 0, 3, 2});
    EXPECT_EQ(Art(bitmap), (TArt{"##o.", "....", "oooo"}));
    // Source rows 2 and 3: row 3 lies beyond the bitmap and leaves its destination row alone.
    canvas.CopyRect({0, 1, 4, 3}, bitmap, {0, 2, 4, 4});
    EXPECT_EQ(Art(bitmap), (TArt{"##o.", "oooo", "oooo"}));
}

} // namespace
} // namespace kv
