// The overlay document without a window: the size list and default size, resampling and
// padding, the fit of the grid to the picture and the button steps.

#include "overlay/KVOverlay.h"

#include "overlay/OverlayLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kv {
namespace {

// Builds a document whose only set member is its picture; the fit and step tests take every
// expected number from this picture's width and height.
TOverlayDocument WithPicture(int32_t width, int32_t height)
{
    TOverlayDocument doc;
    doc.OverlayBitmap = TBitmap(width, height, pf24bit);
    return doc;
}

TEST(KVOverlayTest, SizeListAlternatesSidesFromTheLongerOne)
{
    // For 1000 x 750 the entries alternate: 4096 wide, 2048 high, 2048 wide, 1024 high and so on
    // down to 128 wide, eleven in all. The other side keeps the 4 : 3 shape and is truncated, so
    // 2048 x 1000 / 750 = 2730.67 gives 2730.
    const std::vector<TOverlaySize> wide = OverlaySizeList(1000, 750);
    ASSERT_EQ(wide.size(), 11u);
    EXPECT_EQ(wide[0], (TOverlaySize{4096, 3072}));
    EXPECT_EQ(wide[1], (TOverlaySize{2730, 2048}));
    EXPECT_EQ(wide[2], (TOverlaySize{2048, 1536}));
    EXPECT_EQ(wide[3], (TOverlaySize{1365, 1024}));
    EXPECT_EQ(wide[4], (TOverlaySize{1024, 768}));
    EXPECT_EQ(wide[10], (TOverlaySize{128, 96}));
    // A tall picture starts with its height.
    const std::vector<TOverlaySize> tall = OverlaySizeList(750, 1000);
    EXPECT_EQ(tall[0], (TOverlaySize{3072, 4096}));
    EXPECT_EQ(tall[1], (TOverlaySize{2048, 2730}));

    // The list text pads each number to four characters, while the loaded picture's dimensions are
    // written without spaces.
    EXPECT_EQ(OverlaySizeText({512, 384}), " 512 X  384");
    EXPECT_EQ(OverlaySizeText({4096, 3072}), "4096 X 3072");
    EXPECT_EQ(OverlayDimensionsText(1000, 750), "1000X750");
}

TEST(KVOverlayTest, DefaultSizeKeepsTheSideThatLosesLess)
{
    struct TCase {
        int32_t Width;
        int32_t Height;
        TOverlaySize Expected;
    };
    // In each case the side held at a power of two fixes the other through the picture's shape:
    // 5000 x 4000 keeps a height of 2048, so the width is 2048 x 5000 / 4000 = 2560.
    const TCase cases[] = {
        {1000, 750, {1024, 768}}, // 750 is nearest 512: the width's power loses less
        {750, 1000, {768, 1024}},
        {5000, 4000, {2560, 2048}}, // a tie keeps the height, at most 2048
        {1024, 512, {1024, 512}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(DefaultOverlaySize(c.Width, c.Height), c.Expected) << c.Width << " x " << c.Height;
        const std::vector<TOverlaySize> list = OverlaySizeList(c.Width, c.Height);
        // The index must point at the default size when the list holds it and fall back to 0
        // otherwise.
        const int index = DefaultOverlaySizeIndex(list, c.Width, c.Height);
        if (std::find(list.begin(), list.end(), c.Expected) != list.end())
            EXPECT_EQ(list[size_t(index)], c.Expected);
        else
            EXPECT_EQ(index, 0);
    }
    // 1024 x 768 is the fifth entry of the 1000 x 750 list, index 4.
    EXPECT_EQ(DefaultOverlaySizeIndex(OverlaySizeList(1000, 750), 1000, 750), 4);
}

TEST(KVOverlayTest, ResampledPictureIsCentredOnPowersOfTwo)
{
    TBitmap loaded(70, 50, pf24bit);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 70; ++x)
            loaded.SetPixel(x, y, RGBColor(200, 30, 30));
    // The 70 x 50 source is stretched to 700 x 525 and centred on a 1024 x 1024 square. (1024 -
    // 700) / 2 = 162, and (1024 - 525) / 2 = 249.5 is taken as 249, so the picture spans x 162 ..
    // 861 and y 249 .. 773.
    const TBitmap padded = ResampleAndPad(loaded, {700, 525}, 5, pf24bit);
    ASSERT_EQ(padded.Width(), 1024);
    ASSERT_EQ(padded.Height(), 1024);
    // The picture covers (162, 249) .. (862, 774); the rest stays white.
    EXPECT_EQ(padded.GetPixel(161, 500), clWhite);
    EXPECT_EQ(padded.GetPixel(500, 248), clWhite);
    EXPECT_EQ(padded.GetPixel(862, 500), clWhite);
    EXPECT_EQ(padded.GetPixel(500, 774), clWhite);
    for (const TPoint p : {TPoint{162, 249}, TPoint{861, 773}, TPoint{500, 500}}) {
        const TColor color = padded.GetPixel(p.X, p.Y);
        EXPECT_NEAR(RedOf(color), 200, 3) << p.X << "," << p.Y;
        EXPECT_NEAR(GreenOf(color), 30, 3) << p.X << "," << p.Y;
    }
    // The requested pixel format, here 8-bit, is kept in the result.
    EXPECT_EQ(ResampleAndPad(loaded, {64, 32}, 4, pf8bit).PixelFormat(), pf8bit);
}

TEST(KVOverlayTest, PreparedFormatWidensFormatsWithoutTexture)
{
    // One-bit and 15-bit pictures are widened to 8 and 24 bits; 4-bit and 32-bit ones pass through
    // unchanged.
    EXPECT_EQ(PreparedFormatFor(pf1bit), pf8bit);
    EXPECT_EQ(PreparedFormatFor(pf15bit), pf24bit);
    EXPECT_EQ(PreparedFormatFor(pf4bit), pf4bit);
    EXPECT_EQ(PreparedFormatFor(pf32bit), pf32bit);
    EXPECT_EQ(PixelFormatName(pf8bit), "8 Bit Color Format");
}

TEST(KVOverlayTest, FitSpansThePictureWithSquareCells)
{
    // C / R = 2 equals W / H = 2.
    TOverlayDocument doc = WithPicture(1024, 512);
    // For a 100 x 50 grid on 1024 x 512, the scales are 1 / columns and 1 / rows and each step is
    // 1024 / 100 = 512 / 50 = 10.24 pixels. The grid's middle, 49.5 steps from the origin, sits on
    // the picture's centre (512, 256).
    FitOverlay(doc, 100, 50);
    EXPECT_DOUBLE_EQ(doc.ScaleY, 1.0 / 50);
    EXPECT_DOUBLE_EQ(doc.ScaleX, 0.01);
    EXPECT_DOUBLE_EQ(doc.OffsetX, -0.5);
    EXPECT_DOUBLE_EQ(doc.DefaultScaleX, 0.01);
    TOverlayLayout layout = OverlayLayoutFor(doc, 100, 50);
    EXPECT_DOUBLE_EQ(layout.StepX, 10.24);
    EXPECT_DOUBLE_EQ(layout.StepY, 10.24);
    EXPECT_NEAR(layout.OriginX + 99 * layout.StepX / 2, 512.0, 1e-9);
    EXPECT_NEAR(layout.OriginY + 49 * layout.StepY / 2, 256.0, 1e-9);

    // A grid wider than the picture fits its width, a taller one its height; cells stay square.
    struct TCase {
        int32_t Cols;
        int32_t Rows;
        bool FitsWidth;
    };
    // 300 columns at 1024 / 300 pixels each give only 170.7 pixels of height, so the width
    // decides. 100 rows at 512 / 100 = 5.12 give 307 pixels of width, so the height decides.
    for (const TCase c : {TCase{300, 50, true}, TCase{60, 100, false}}) {
        FitOverlay(doc, c.Cols, c.Rows);
        layout = OverlayLayoutFor(doc, c.Cols, c.Rows);
        EXPECT_NEAR(layout.StepX, layout.StepY, 1e-9);
        if (c.FitsWidth)
            EXPECT_NEAR(layout.StepX * c.Cols, 1024.0, 1e-9);
        else
            EXPECT_NEAR(layout.StepY * c.Rows, 512.0, 1e-9);
    }
}

TEST(KVOverlayTest, ButtonStepsMoveByTheFittedValues)
{
    TOverlayDocument doc = WithPicture(1024, 512);
    FitOverlay(doc, 100, 50);
    const TOverlayLayout before = OverlayLayoutFor(doc, 100, 50);
    struct TCase {
        TOverlayStep Step;
        double DX; // grid shift, pixels
        double DY;
        double Scale; // factor on the fitted scale
        double Turn;  // degrees
    };
    // With a 5 % step the pans move the grid's middle by 0.025 of the picture's side (25.6 pixels
    // across, 12.8 down). Zooms multiply both scales by 1.05 or 0.95, and a right turn is -3
    // degrees.
    const TCase cases[] = {
        {osPanRight, 0.025 * 1024, 0, 1, 0}, {osPanLeft, -0.025 * 1024, 0, 1, 0}, {osPanDown, 0, 0.025 * 512, 1, 0},
        {osPanUp, 0, -0.025 * 512, 1, 0},    {osZoomIn, 0, 0, 1.05, 0},           {osZoomOut, 0, 0, 0.95, 0},
        {osRotateRight, 0, 0, 1, -3},        {osRotateLeft, 0, 0, 1, 3},
    };
    for (const TCase& c : cases) {
        TOverlayDocument stepped = doc;
        OverlayStep(stepped, c.Step, 5.0);
        const TOverlayLayout after = OverlayLayoutFor(stepped, 100, 50);
        const double middleBefore = before.OriginX + 99 * before.StepX / 2;
        const double middleAfter = after.OriginX + 99 * after.StepX / 2;
        EXPECT_NEAR(middleAfter - middleBefore, c.DX, 1e-9) << c.Step;
        EXPECT_NEAR((after.OriginY + 49 * after.StepY / 2) - (before.OriginY + 49 * before.StepY / 2), c.DY, 1e-9)
            << c.Step;
        EXPECT_NEAR(stepped.ScaleX, doc.ScaleX * c.Scale, 1e-12) << c.Step;
        EXPECT_NEAR(stepped.ScaleY, doc.ScaleY * c.Scale, 1e-12) << c.Step;
        EXPECT_NEAR(stepped.Rotation, c.Turn, 1e-12) << c.Step;
    }
}

TEST(KVOverlayTest, ShrinkThatWouldTurnAScaleNegativeIsRefused)
{
    TOverlayDocument doc = WithPicture(1024, 512);
    FitOverlay(doc, 100, 50);
    // A 5 % cut of the default scale would take 0.02 x DefaultScaleX below zero, so the step must
    // leave both scales as they were, ScaleY included.
    doc.ScaleX = 0.02 * doc.DefaultScaleX; // below one 5 % step
    const double scaleY = doc.ScaleY;
    OverlayStep(doc, osZoomOut, 5.0);
    EXPECT_DOUBLE_EQ(doc.ScaleX, 0.02 * doc.DefaultScaleX);
    EXPECT_DOUBLE_EQ(doc.ScaleY, scaleY);
}

TEST(KVOverlayTest, RotationStaysInRangeWhicheverWayItTurns)
{
    TOverlayDocument doc = WithPicture(64, 64);
    doc.Rotation = 179.0;
    // 179 + 3 = 182 wraps to -178; turning back gives -181, which wraps to 179; and -179 - 3 =
    // -182 wraps to 178.
    OverlayStep(doc, osRotateLeft, 5.0);
    EXPECT_NEAR(doc.Rotation, -178.0, 1e-9);
    OverlayStep(doc, osRotateRight, 5.0);
    EXPECT_NEAR(doc.Rotation, 179.0, 1e-9);
    doc.Rotation = -179.0;
    OverlayStep(doc, osRotateRight, 5.0);
    EXPECT_NEAR(doc.Rotation, 178.0, 1e-9);

    // WrapRotation maps into (-180, 180]: 180 and -180 both give 180, 540 gives 180 and -190 gives
    // 170.
    const double cases[][2] = {{360, 0}, {270, -90}, {180, 180}, {-180, 180}, {90, 90}, {540, 180}, {-190, 170}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WrapRotation(c[0]), c[1]) << c[0];
}

} // namespace
} // namespace kv

namespace kv {
namespace {

// AlignOverlay is the inverse of the layout: an alignment's middle point and steps, read from the
// layout, give the alignment back, turned or not.
TEST(KVOverlayTest, AlignOverlayRecoversTheAlignmentFromTheGridsPlaceOnThePicture)
{
    struct TCase {
        const char* Name;
        double OffsetX, OffsetY, ScaleX, ScaleY, Rotation;
    };
    const TCase cases[] = {{"unturned", -0.45, -0.55, 0.011, 0.013, 0.0},
                           {"turned a little", -0.5, -0.48, 0.009, 0.012, 2.75},
                           {"turned back", -0.52, -0.5, 0.0125, 0.0125, -37.5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOverlayDocument doc;
        doc.OverlayBitmap = TBitmap(512, 256, pf24bit);
        doc.OffsetX = c.OffsetX;
        doc.OffsetY = c.OffsetY;
        doc.ScaleX = c.ScaleX;
        doc.ScaleY = c.ScaleY;
        doc.Rotation = c.Rotation;
        const int32_t cols = 61, rows = 40;
        const TOverlayLayout layout = OverlayLayoutFor(doc, cols, rows);
        // For 61 x 40 points the middle is column (61 - 1) / 2 = 30 and row (40 - 1) / 2 = 19.5.
        // The east and south points one step away give the column and row step vectors that
        // AlignOverlay takes.
        const TPointD middle = GridPointOnPicture(layout, 30, 19.5);
        const TPointD east = GridPointOnPicture(layout, 31, 19.5), south = GridPointOnPicture(layout, 30, 20.5);
        TOverlayDocument aligned;
        aligned.OverlayBitmap = TBitmap(512, 256, pf24bit);
        AlignOverlay(aligned, cols, rows, middle, {east.X - middle.X, east.Y - middle.Y},
                     {south.X - middle.X, south.Y - middle.Y});
        EXPECT_NEAR(aligned.ScaleX, c.ScaleX, 1e-12);
        EXPECT_NEAR(aligned.ScaleY, c.ScaleY, 1e-12);
        EXPECT_NEAR(aligned.Rotation, c.Rotation, 1e-9);
        // The grid's points land where they did, to within the frame's whole-pixel rounding: the turn's
        // centre moves in half pixels, so a turned grid may not reach every place exactly.
        const TOverlayLayout again = OverlayLayoutFor(aligned, cols, rows);
        // The outer corners (0, 0) and (60, 39), the middle and an off-centre point are checked,
        // so a wrong scale or turn would show at the edges.
        for (const auto& [gc, gr] : {std::pair{0.0, 0.0}, {60.0, 39.0}, {30.0, 19.5}, {10.0, 33.0}}) {
            const TPointD want = GridPointOnPicture(layout, gc, gr), got = GridPointOnPicture(again, gc, gr);
            const double slack = c.Rotation == 0 ? 1e-9 : 0.5;
            EXPECT_NEAR(got.X, want.X, slack);
            EXPECT_NEAR(got.Y, want.Y, slack);
        }
    }
}

} // namespace
} // namespace kv
