/*
 * Holds the topo grid's storage and the topo page's document operations: loading a DEM selection
 * into the grid in metres, cropping, refreshing after a table edit, fitting the spacing and
 * building the mouse readouts. Cells are always written with Set before SetSize changes the live
 * size, since Set ignores the live size. Geographic documents (TopoRefCode 0) keep the ellipsoid,
 * cell size in arc-seconds and row 0's latitude, so SpaceAtCentreRow can recompute the spacing and
 * metres per arc-second after each load or crop. Readouts go from picture pixels to cells through
 * TopoSpacing, then to ground units through Spacing divided by MetresPerGroundUnit.
 */
#include "mapview/TopoGrid.h"

#include "platform/HugePages.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv {

TTopoGrid::TTopoGrid()
{
    // 1500 x 1500 = 2,250,000 cells, 18,000,000 bytes. Reserve allocates without writing; resizing
    // within that capacity keeps the same buffer, so the page hint covers the memory the zero fill
    // then touches.
    const size_t count = size_t(TopoCapacity) * TopoCapacity;
    Cells_.reserve(count);
    PreferHugePages(Cells_.data(), count * sizeof(double));
    Cells_.resize(count, 0.0);
}

namespace {

// Fixed notation with the given decimals and "." whatever the locale.
std::string Fixed(double value, int decimals)
{
    // 400 characters hold the fixed form of any finite double (at most 309 integer digits) with
    // sign, point and the few decimals asked for.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

TRect Normalized(const TRect& r)
{
    // A box dragged up or left gives the same rectangle as one dragged down-right.
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right), std::max(r.Top, r.Bottom)};
}

// Geographic locations: the spacing, and the metres per arc-second that turn it back, at the
// latitude of the grid's centre row.
void SpaceAtCentreRow(TTopoDocument& doc)
{
    // Latitudes are in arc-seconds, and rows run south from NorthRowLatitude; e.g. 101 rows of 3
    // arc-seconds put the centre 150 arc-seconds south of row 0.
    const double centre = doc.NorthRowLatitude - (doc.Grid.Rows() - 1) / 2.0 * doc.CellArcSeconds.North;
    doc.Spacing = GeographicSpacing(doc.Ellipsoid, centre, doc.CellArcSeconds.East, doc.CellArcSeconds.North);
    doc.MetresPerGroundUnit = {1.0, 1.0};
    // Only within ±90° (324000 arc-seconds) is an arc-second length taken; outside it the factors
    // stay 1.
    if (std::fabs(centre) <= 90.0 * 3600.0)
        doc.MetresPerGroundUnit = ArcSecondLength(doc.Ellipsoid, centre);
}

} // namespace

void TTopoGrid::SetSize(int32_t cols, int32_t rows)
{
    Cols_ = std::clamp(cols, 0, TopoCapacity);
    Rows_ = std::clamp(rows, 0, TopoCapacity);
}

void ResetTopoEditor(TTopoDocument& doc, const TDEMInfo& info, const TUnits& units)
{
    doc.TopoSpacing = 5;
    SetTopoInterval(doc, 75.0, units);
    doc.MarkPoints = false;
    doc.ColorByElevation = true;
    doc.AutoUpdate = true;
    doc.TopoSelection = {0, 0, TopoCapacity, TopoCapacity};
    doc.Spacing = ComputeGroundSpacing(info);
}

double SetTopoInterval(TTopoDocument& doc, double meters, const TUnits& units)
{
    const double f = units.UnitFactor();
    // E.g. 75 m in feet (factor 3.28084) is 246.063, shown as 246.06 and stored as 74.999 m.
    double shown = std::round(meters * f * 100.0) / 100.0;
    if (shown == 0.0 || !std::isfinite(shown))
        shown = 1.0;
    // The field's range; an interval of 0 or below would never step past a level.
    shown = std::clamp(shown, TopoIntervalMin, TopoIntervalMax);
    doc.TopoInterval = shown / f;
    return shown;
}

double RoundUpToTen(double r)
{
    const double magnitude = std::ceil(std::fabs(r) / 10.0) * 10.0;
    return r < 0.0 ? -magnitude : magnitude;
}

double NextContourLevel(double z, double interval)
{
    // E.g. interval 50: z 130 gives 150; z -130 gives -100, because trunc already moves negatives
    // upward; z 100 stays 100.
    const double q = z / interval;
    const double whole = std::trunc(q);
    if (q == whole)
        return z;
    return (whole + (z > 0.0 ? 1.0 : 0.0)) * interval;
}

TLoadOutcome LoadSelection(TTopoDocument& doc, const TDEMArray& dem, const TRect& demSelection, const TUnits& units)
{
    const TRect sel = Normalized(demSelection);
    if (sel.Left == sel.Right || sel.Top == sel.Bottom)
        return loNothingSelected;
    const int32_t gridRows = dem.Rows();
    int64_t left = std::max<int64_t>(sel.Left, 0);
    int64_t right = std::min<int64_t>(sel.Right, int64_t(dem.Cols()) - 1);
    // Grid row j is image row rows - j, so the box's bottom becomes the southern row and its top
    // the northern; e.g. 1000 rows, Top 100, Bottom 300 give north 900, south 700, and rows 900
    // down to 701 are copied.
    int64_t south = std::max<int64_t>(int64_t(gridRows) - sel.Bottom, 0);
    const int64_t north = std::min<int64_t>(int64_t(gridRows) - sel.Top, int64_t(gridRows) - 1);
    if (right <= left || north <= south)
        return loNothingSelected;
    TLoadOutcome outcome = loLoaded;
    // Clipping keeps the west and north edges: right moves west, south moves north.
    if (right - left > TopoCapacity) {
        right = left + TopoCapacity;
        outcome = loClipped;
    }
    if (north - south > TopoCapacity) {
        south = north - TopoCapacity;
        outcome = loClipped;
    }

    // The document is marked unloaded while its cells and settings are replaced, and loaded again
    // only at the end.
    doc.TopoLoaded = false;
    ResetTopoEditor(doc, dem.Info, units);
    doc.TopoRefCode = dem.Info.GroundRef;
    const auto cols = int32_t(right - left);
    const auto rows = int32_t(north - south);
    // Grid rows north .. south + 1, north first. Cells become metres here, once, so that every
    // reader of the topo grid (contours, readouts, the elevation table, the filter, the mesh and
    // the overlay) works in metres whatever unit the file stores; missing cells stay void.
    const double toMetres = ElevationInMeters(dem.Info, 1.0);
    for (int32_t u = 0; u < cols; ++u) {
        const int32_t* column = dem.Column(int32_t(left) + u);
        for (int32_t t = 0; t < rows; ++t) {
            const int32_t value = column[north - t];
            doc.Grid.Set(u, t, value == VoidValue ? TopoVoidValue : value * toMetres);
        }
    }
    doc.Grid.SetSize(cols, rows);
    doc.TopoMax = dem.Info.DataMax * toMetres;
    doc.TopoMin = dem.Info.DataMin * toMetres;
    // E.g. a range of 1000 m gives 66.7, rounded up to 70 m.
    SetTopoInterval(doc, RoundUpToTen((doc.TopoMax - doc.TopoMin) / 15.0), units);
    doc.MetresPerGroundUnit = {1.0, 1.0};
    if (dem.Info.GroundRef == 0) {
        doc.Ellipsoid = EllipsoidOf(dem.Info);
        doc.CellArcSeconds = {dem.Info.Resolution[0], dem.Info.Resolution[1]};
        doc.NorthRowLatitude = GridRowLatitude(dem.Info, double(north));
        SpaceAtCentreRow(doc);
    } else {
        doc.Spacing = ComputeGroundSpacing(dem.Info);
    }
    const TGroundPoint& nw = dem.Info.Corners[cnNW];
    // The origin is the north-west corner moved east by `left` columns and south by the gridRows -
    // north rows above the copy's top row.
    doc.TopoOrigin = {nw.East + PixelsToGroundX(dem.Info, int32_t(left)),
                      nw.North + PixelsToGroundY(dem.Info, -int32_t(int64_t(gridRows) - north))};
    doc.TopoSelection = {0, 0, cols - 1, rows - 1};
    doc.TopoLoaded = true;
    return outcome;
}

void FitSpacing(TTopoDocument& doc, int32_t imageWidth, int32_t imageHeight)
{
    // The picture is Cols x s by Rows x s pixels, so that is what has to fit.
    const int32_t a = std::max(doc.Grid.Cols(), 1);
    const int32_t b = std::max(doc.Grid.Rows(), 1);
    // E.g. a 200 x 100 grid in 569 x 329 gives min(2, 3) = 2; the max(…, 1) above keeps an empty
    // grid from dividing by zero.
    const int32_t fit = std::min(imageWidth / a, imageHeight / b);
    doc.TopoSpacing = std::clamp(fit, TopoSpacingMin, TopoSpacingMax);
}

TRect BoxCells(const TTopoDocument& doc, const TRect& boxPixels)
{
    const TRect box = Normalized(boxPixels);
    const int32_t s = std::max(doc.TopoSpacing, 1);
    // Integer division truncates: at spacing 5 pixel 12 falls in cell 2.
    return {box.Left / s, box.Top / s, box.Right / s, box.Bottom / s};
}

std::string TopoSizeText(const TRect& cells)
{
    return std::to_string(cells.Width() * cells.Height());
}

namespace {

// The box's cells (corners included) clamped to the live grid.
TRect CropCells(const TTopoDocument& doc, const TRect& boxPixels)
{
    TRect cells = BoxCells(doc, boxPixels);
    // A box wholly past the grid clamps to Right < Left or Bottom < Top, which CropRefusal reports
    // as outside.
    cells.Left = std::max(cells.Left, 0);
    cells.Top = std::max(cells.Top, 0);
    cells.Right = std::min(cells.Right, doc.Grid.Cols() - 1);
    cells.Bottom = std::min(cells.Bottom, doc.Grid.Rows() - 1);
    return cells;
}

} // namespace

const char* CropRefusal(const TTopoDocument& doc, const TRect& boxPixels)
{
    const TRect box = Normalized(boxPixels);
    if (box.Left == box.Right || box.Top == box.Bottom)
        return CropNoBoxMessage;
    const TRect cells = CropCells(doc, boxPixels);
    if (cells.Right < cells.Left || cells.Bottom < cells.Top)
        return CropOutsideMessage;
    if (cells.Right == cells.Left || cells.Bottom == cells.Top)
        return CropTooSmallMessage;
    return nullptr;
}

bool CropToBox(TTopoDocument& doc, const TRect& boxPixels)
{
    if (CropRefusal(doc, boxPixels))
        return false;
    const TRect cells = CropCells(doc, boxPixels);
    // Cell offsets become metres through Spacing, then ground units; north decreases because rows
    // run south. E.g. Left 10 at 30 m and 1 m per unit moves the origin 300 east.
    doc.TopoOrigin.East += cells.Left * doc.Spacing.East / doc.MetresPerGroundUnit.East;
    doc.TopoOrigin.North -= cells.Top * doc.Spacing.North / doc.MetresPerGroundUnit.North;
    const int32_t cols = cells.Right - cells.Left + 1;
    const int32_t rows = cells.Bottom - cells.Top + 1;
    // Ascending order: a target cell never lies after a source still to be read.
    for (int32_t u = 0; u < cols; ++u)
        for (int32_t t = 0; t < rows; ++t)
            doc.Grid.Set(u, t, doc.Grid.Get(cells.Left + u, cells.Top + t));
    doc.Grid.SetSize(cols, rows);
    if (doc.TopoRefCode == 0) {
        // The new row 0 lies cells.Top rows south of the old one.
        doc.NorthRowLatitude -= cells.Top * doc.CellArcSeconds.North;
        SpaceAtCentreRow(doc);
    }
    doc.TopoSelection = {0, 0, cols - 1, rows - 1};
    return true;
}

void RefreshAfterEdit(TTopoDocument& doc, bool updateInterval, const TUnits& units, int32_t imageWidth,
                      int32_t imageHeight)
{
    doc.TopoOrigin = {0.0, 0.0};
    doc.TopoRefCode = 1;
    doc.MetresPerGroundUnit = {1.0, 1.0};
    // An empty grid leaves TopoMax -32767 and TopoMin 32767, whose negative range SetTopoInterval
    // then clamps to TopoIntervalMin.
    double high = -32767.0;
    double low = 32767.0;
    for (int32_t c = 0; c < doc.Grid.Cols(); ++c) {
        const double* column = doc.Grid.Column(c);
        for (int32_t r = 0; r < doc.Grid.Rows(); ++r) {
            if (column[r] > high)
                high = column[r];
            if (column[r] < low)
                low = column[r];
        }
    }
    doc.TopoMax = high;
    doc.TopoMin = low;
    if (updateInterval)
        SetTopoInterval(doc, (high - low) / 15.0, units);
    doc.TopoSelection = {0, 0, doc.Grid.Cols() - 1, doc.Grid.Rows() - 1};
    FitSpacing(doc, imageWidth, imageHeight);
}

double InterpolatedElevation(const TTopoGrid& grid, double px, double py)
{
    // Written as !(>= 0) so that NaN positions also give 0.
    if (!(px >= 0.0) || !(py >= 0.0))
        return 0.0;
    const double cf = std::trunc(px);
    const double rf = std::trunc(py);
    // Both the cell and its east and south neighbours must lie in the live grid.
    if (cf + 1.0 >= grid.Cols() || rf + 1.0 >= grid.Rows())
        return 0.0;
    const auto c = int32_t(cf);
    const auto r = int32_t(rf);
    const double fx = px - cf;
    const double fy = py - rf;
    // Linear along the north and south edges by fx, then between them by fy; e.g. (2.25, 3.5)
    // weighs columns 2 and 3 as 0.75 and 0.25, rows 3 and 4 evenly.
    const double top = grid.Get(c, r) + (grid.Get(c + 1, r) - grid.Get(c, r)) * fx;
    const double bottom = grid.Get(c, r + 1) + (grid.Get(c + 1, r + 1) - grid.Get(c, r + 1)) * fx;
    return top + (bottom - top) * fy;
}

TTopoReadout TopoReadouts(const TTopoDocument& doc, int32_t x, int32_t y, const TUnits& units)
{
    TTopoReadout readout;
    if (!doc.TopoLoaded)
        return readout;
    // A double spacing keeps the fraction: x 62 at spacing 5 gives cell 12.4.
    const double s = std::max(doc.TopoSpacing, 1);
    const double px = x / s;
    const double py = y / s;
    readout.Point = Fixed(px, 1) + ", " + Fixed(py, 1) + " ";
    const double east = doc.TopoOrigin.East + px * doc.Spacing.East / doc.MetresPerGroundUnit.East;
    const double north = doc.TopoOrigin.North - py * doc.Spacing.North / doc.MetresPerGroundUnit.North;
    readout.Location =
        FormatGround(doc.TopoRefCode, east, units) + "E, " + FormatGround(doc.TopoRefCode, north, units) + "N ";
    // The grid holds metres; the readout shows working units.
    const double value = InterpolatedElevation(doc.Grid, px, py) * units.UnitFactor();
    readout.Elevation = Fixed(value, 1) + " " + units.UnitSuffix() + " ";
    return readout;
}

} // namespace kv
