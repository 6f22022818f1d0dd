/*
 * Paints the overlay editor's view. PaintOverlay copies the prepared picture into a 24-bit screen
 * bitmap and may invert it. It then builds the layout, stores and draws the frame, and traces
 * contours through TraceGridContours into a TOverlaySink that turns each segment about the frame's
 * centre. With a rotation, the clip rectangle is first mapped back into unturned grid positions,
 * and VisibleRange then picks the cells to trace. OverlayFirstLevel gives whole-metre levels;
 * OverlayReadouts formats the alignment as text.
 */
#include "overlay/OverlayPaint.h"

#include "platform/Canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv {

namespace {

// Fixed notation with a "." whatever the locale.
std::string Fixed(double value, int decimals)
{
    // 400 bytes hold the fixed form of any finite double at the few decimals used here (at most
    // 309 integer digits), so the end pointer is used without checking the error code.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

TPoint Truncated(const TPointD& p)
{
    // int32_t truncates toward zero, so -0.5 becomes 0, not -1.
    return {int32_t(p.X), int32_t(p.Y)};
}

// Turns both ends of each segment about the frame's centre, truncates them and draws the line
// with both end pixels; a segment that shrinks to one point is left out.
class TOverlaySink : public TContourSink {
public:
    TOverlaySink(TCanvas& canvas, const TOverlayLayout& layout) : canvas_(canvas), layout_(layout) {}

    void Segment(double, double x1, double y1, double x2, double y2) override
    {
        const TPoint from = Truncated(RotateAboutCentre(layout_, x1, y1));
        const TPoint to = Truncated(RotateAboutCentre(layout_, x2, y2));
        // Both ends truncated to the same pixel: the segment is dropped rather than drawn as a
        // dot.
        if (from == to)
            return;
        canvas_.Line(from, to, leDrawLast);
    }

private:
    TCanvas& canvas_;
    const TOverlayLayout& layout_;
};

// Draws the frame rectangle grown by `grow` pixels on each side, each corner turned. leOmitLast
// keeps each shared corner pixel from being drawn twice.
void TurnedOutline(TCanvas& canvas, const TOverlayLayout& layout, int32_t grow, TColor color)
{
    const double l = layout.Left - grow, t = layout.Top - grow, r = layout.Right + grow, b = layout.Bottom + grow;
    const TPoint corners[4] = {Truncated(RotateAboutCentre(layout, l, t)), Truncated(RotateAboutCentre(layout, r, t)),
                               Truncated(RotateAboutCentre(layout, r, b)), Truncated(RotateAboutCentre(layout, l, b))};
    canvas.Pen.Color = color;
    for (int k = 0; k < 4; ++k)
        canvas.Line(corners[k], corners[(k + 1) % 4], leOmitLast);
}

void DrawFrame(TCanvas& canvas, const TOverlayLayout& layout, const TOverlayFrame& frame)
{
    // Outlines 0, 1 and 2 pixels out make a three-pixel band: black between two lines of the
    // default line colour. OverlayFrameFor's corners sit on the outer line.
    canvas.Pen = TPen{};
    TurnedOutline(canvas, layout, 0, OverlayDefaultLineColor);
    TurnedOutline(canvas, layout, 1, clBlack);
    TurnedOutline(canvas, layout, 2, OverlayDefaultLineColor);
    canvas.Pen.Color = clWhite;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = clBlack;
    // Each corner handle is a 10 x 10 square, white pen on black fill; the rotation handle is a
    // green ellipse of the same size.
    for (const TPoint& p : frame.Corner)
        canvas.Rectangle({p.X - 5, p.Y - 5, p.X + 5, p.Y + 5});
    canvas.Brush.Color = 0x00FF00;
    const TPoint& h = frame.RotationHandle;
    canvas.Ellipse({h.X - 5, h.Y - 5, h.X + 5, h.Y + 5});
}

// The rectangle, in the grid's unturned picture positions, that the turn carries over `clip`:
// the bounds of its corners turned back about the frame's centre, one pixel larger all round.
TRect UnturnedBounds(const TOverlayLayout& layout, const TRect& clip)
{
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (const double x : {double(clip.Left), double(clip.Right)})
        for (const double y : {double(clip.Top), double(clip.Bottom)}) {
            const double dx = x - layout.CentreX;
            const double dy = y - layout.CentreY;
            // This is the inverse of RotateAboutCentre, with the signs of the Sin terms swapped,
            // so turned screen corners map back to unturned positions.
            const double ux = layout.CentreX + dx * layout.Cos - dy * layout.Sin;
            const double uy = layout.CentreY + dx * layout.Sin + dy * layout.Cos;
            left = std::min(left, ux);
            right = std::max(right, ux);
            top = std::min(top, uy);
            bottom = std::max(bottom, uy);
        }
    // Clamping before the conversion keeps far-off bounds, from huge coordinates, inside the
    // int32_t range.
    const auto pixel = [](double v) { return int32_t(std::clamp(v, -2.0e9, 2.0e9)); };
    return {pixel(std::floor(left)) - 1, pixel(std::floor(top)) - 1, pixel(std::ceil(right)) + 1,
            pixel(std::ceil(bottom)) + 1};
}

// The grid points whose cells lie under the clip rectangle, with a margin of 3 cells, along one
// axis: [first, end).
void VisibleRange(int32_t origin, int32_t clipStart, int32_t clipSize, double step, int32_t count, int32_t& first,
                  int32_t& end)
{
    // first counts whole steps from the origin to the clip's start, capped at count, and is 0 when
    // the clip starts before the origin. Example: origin 100, clipStart 400, step 30, clipSize 200
    // gives first = 10, cells = nearbyint(6.67) = 7 and end = min(20, count).
    first = origin < clipStart && step > 0.0 ? int32_t(std::min((clipStart - origin) / step, double(count))) : 0;
    const double cells = step > 0.0 ? std::nearbyint(clipSize / step) : double(count);
    end = int32_t(std::min(first + cells + 3.0, double(count)));
}

} // namespace

double OverlayFirstLevel(double z, double interval)
{
    // The step is the interval in whole metres, at least 1: an interval of 0.5 gives 1 and 25.9
    // gives 25.
    const auto step = std::max<int64_t>(int64_t(interval), 1);
    // Clamping keeps the int64_t conversion in range for any z.
    const double clamped = std::clamp(z, -9.0e15, 9.0e15);
    auto level = int64_t(clamped);
    // % takes the sign of the dividend. Level 37, step 10: remainder 7, level 40. Level -37:
    // remainder -7, and subtracting it gives -30. Both are the multiple at or above the truncated
    // value.
    const int64_t remainder = level % step;
    if (remainder > 0)
        level += step - remainder;
    else if (remainder < 0)
        level -= remainder;
    // Truncation toward zero can leave a positive level below z: z = 40.5 with interval 10
    // truncates to 40, a multiple, which is then raised to 50. Negative z truncates upward and
    // needs no raise.
    if (double(level) < clamped)
        level += step;
    return double(level);
}

TOverlayFrame OverlayFrameFor(const TOverlayLayout& layout)
{
    // Grown by 2 pixels, like the outermost outline, so the handles sit on it.
    const double l = layout.Left - 2, t = layout.Top - 2, r = layout.Right + 2, b = layout.Bottom + 2;
    TOverlayFrame frame;
    frame.Corner[0] = Truncated(RotateAboutCentre(layout, l, t));
    frame.Corner[1] = Truncated(RotateAboutCentre(layout, r, t));
    frame.Corner[2] = Truncated(RotateAboutCentre(layout, r, b));
    frame.Corner[3] = Truncated(RotateAboutCentre(layout, l, b));
    // Centre stays unturned, unlike the corners and the rotation handle.
    frame.Centre = {int32_t((l + r) / 2), int32_t((t + b) / 2)};
    frame.RotationHandle = Truncated(RotateAboutCentre(layout, (l + r) / 2, t));
    frame.Valid = true;
    return frame;
}

bool PaintOverlay(TOverlayDocument& doc, const TTopoGrid& grid, TBitmap& screen, const TOverlayPaintOptions& options,
                  const TAbortRequested& abortRequested)
{
    return PaintOverlay(doc, &grid, screen, options, abortRequested);
}

bool PaintOverlay(TOverlayDocument& doc, const TTopoGrid* topoGrid, TBitmap& screen,
                  const TOverlayPaintOptions& options, const TAbortRequested& abortRequested)
{
    if (doc.OverlayBitmap.Empty()) {
        // Without a picture the screen is emptied and the call counts as finished, not aborted.
        screen = TBitmap();
        return true;
    }
    screen = doc.OverlayBitmap;
    // Forcing 24 bits makes each row exactly width x 3 colour bytes, which the inversion loop
    // relies on.
    if (screen.PixelFormat() != pf24bit)
        screen.SetPixelFormat(pf24bit);
    if (options.InvertImage) {
        for (int32_t y = 0; y < screen.Height(); ++y) {
            uint8_t* row = screen.ScanLine(y);
            for (size_t k = 0; k < size_t(screen.Width()) * 3; ++k)
                row[k] = uint8_t(~row[k]);
        }
    }
    // On this path doc.Frame is not updated and keeps its previous value.
    if (options.HideContours || topoGrid == nullptr || topoGrid->Empty())
        return true;
    const TTopoGrid& grid = *topoGrid;
    const TOverlayLayout layout = OverlayLayoutFor(doc, grid.Cols(), grid.Rows());
    doc.Frame = OverlayFrameFor(layout);
    TCanvas canvas(screen);
    DrawFrame(canvas, layout, doc.Frame);
    // While dragging, only the frame is redrawn; tracing is skipped and the result is true.
    if (doc.Dragging)
        return true;

    TRect clip = options.Clip.value_or(TRect{0, 0, screen.Width(), screen.Height()});
    if (doc.Rotation != 0.0)
        clip = UnturnedBounds(layout, clip);
    TGridLayout cells;
    VisibleRange(layout.Left, clip.Left, clip.Right - clip.Left, layout.StepX, grid.Cols(), cells.FirstCol,
                 cells.EndCol);
    VisibleRange(layout.Top, clip.Top, clip.Bottom - clip.Top, layout.StepY, grid.Rows(), cells.FirstRow, cells.EndRow);
    // The traced window starts at the first visible grid point, so the sink receives the same
    // unturned positions that the whole grid would give.
    cells.OriginX = layout.OriginX + cells.FirstCol * layout.StepX;
    cells.OriginY = layout.OriginY + cells.FirstRow * layout.StepY;
    cells.StepX = layout.StepX;
    cells.StepY = layout.StepY;
    canvas.Pen = TPen{};
    canvas.Pen.Color = doc.LineColor;
    canvas.Pen.Width = std::clamp(options.LineWidth, 1, 5);
    TOverlaySink sink(canvas, layout);
    // No message hook and messageEvery 0; only the abort hook can stop tracing, and that makes
    // PaintOverlay return false.
    return TraceGridContours(grid, cells, options.IntervalMetres, OverlayFirstLevel, sink, abortRequested, {}, 0);
}

TOverlayReadouts OverlayReadouts(const TOverlayDocument& doc, double eastSpacing, double northSpacing,
                                 double unitFactor)
{
    TOverlayReadouts readouts;
    readouts.Origin = Fixed(doc.OffsetX, 4) + " " + Fixed(doc.OffsetY, 4);
    // Without both spacings, Scale and Rotation stay empty and HasScale false. The scale readout
    // equals the texture scale ApplyOverlay sets for an unturned grid.
    if (eastSpacing != 0.0 && northSpacing != 0.0) {
        readouts.Scale = Fixed(doc.ScaleX / (eastSpacing * unitFactor), 8) + " " +
                         Fixed(doc.ScaleY / (northSpacing * unitFactor), 8);
        readouts.Rotation = Fixed(doc.Rotation, 1);
        readouts.HasScale = true;
    }
    return readouts;
}

} // namespace kv
