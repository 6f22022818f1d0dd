/*
 * Places a cols x rows grid on the document's picture and works that placement backwards for
 * alignment. OverlayLayoutFor turns the document's scales, offsets and rotation into pixel steps,
 * an exact origin, a whole-pixel frame, the turn's centre and its cosine and sine.
 * GridPointOnPicture adds steps to the origin and then turns the point with RotateAboutCentre.
 * AlignOverlay derives scales, rotation and offsets from a wanted middle point and steps, then
 * rebuilds the layout to correct the offsets.
 */
#include "overlay/OverlayLayout.h"

#include <cmath>
#include <numbers>

namespace kv {

TOverlayLayout OverlayLayoutFor(const TOverlayDocument& doc, int32_t cols, int32_t rows)
{
    TOverlayLayout layout;
    const double w = doc.OverlayBitmap.Width();
    const double h = doc.OverlayBitmap.Height();
    layout.Cols = cols;
    layout.Rows = rows;
    layout.StepX = w * doc.ScaleX;
    layout.StepY = h * doc.ScaleY;
    // The offsets place the grid's middle. For cols = 3, ScaleX = 0.25, OffsetX = -0.5 and w =
    // 512: StepX = 128 and OriginX = 512 x (-1 x 0.25 + 0.5) = 128, so the middle column 1 lands
    // at 256, which is -OffsetX x w.
    layout.OriginX = w * ((1.0 - cols) / 2.0 * doc.ScaleX - doc.OffsetX);
    layout.OriginY = h * ((1.0 - rows) / 2.0 * doc.ScaleY - doc.OffsetY);
    // int32_t truncates toward zero, so the frame can sit up to a pixel off the exact origin. The
    // turn's centre is taken from this frame.
    layout.Left = int32_t(layout.OriginX);
    layout.Top = int32_t(layout.OriginY);
    layout.Right = layout.Left + int32_t(layout.StepX * (cols - 1));
    layout.Bottom = layout.Top + int32_t(layout.StepY * (rows - 1));
    layout.CentreX = (layout.Left + layout.Right) / 2.0;
    layout.CentreY = (layout.Top + layout.Bottom) / 2.0;
    const double radians = doc.Rotation * std::numbers::pi / 180.0;
    layout.Cos = std::cos(radians);
    layout.Sin = std::sin(radians);
    return layout;
}

TPointD RotateAboutCentre(const TOverlayLayout& layout, double x, double y)
{
    const double dx = x - layout.CentreX;
    const double dy = y - layout.CentreY;
    return {layout.CentreX + dx * layout.Cos + dy * layout.Sin, layout.CentreY - dx * layout.Sin + dy * layout.Cos};
}

TPointD GridPointOnPicture(const TOverlayLayout& layout, double c, double r)
{
    return RotateAboutCentre(layout, layout.OriginX + c * layout.StepX, layout.OriginY + r * layout.StepY);
}

void AlignOverlay(TOverlayDocument& doc, int32_t cols, int32_t rows, TPointD middle, TPointD column, TPointD row)
{
    const double w = doc.OverlayBitmap.Width();
    const double h = doc.OverlayBitmap.Height();
    if (!(w > 0) || !(h > 0))
        return;
    // A column or row step of zero length gives a zero scale.
    doc.ScaleX = std::hypot(column.X, column.Y) / w;
    doc.ScaleY = std::hypot(row.X, row.Y) / h;
    // The column step is StepX (cos, -sin) of the rotation.
    doc.Rotation = WrapRotation(std::atan2(-column.Y, column.X) * 180.0 / std::numbers::pi);
    doc.OffsetX = -middle.X / w;
    doc.OffsetY = -middle.Y / h;
    // The turn's centre is the frame's middle on whole pixels, not quite the grid's: a few
    // corrections put the grid's middle exactly on its place.
    for (int k = 0; k < 4; ++k) {
        const TPointD at = GridPointOnPicture(OverlayLayoutFor(doc, cols, rows), (cols - 1) / 2.0, (rows - 1) / 2.0);
        doc.OffsetX += (at.X - middle.X) / w;
        doc.OffsetY += (at.Y - middle.Y) / h;
    }
}

} // namespace kv
