/*
 * Fits a box of raster cells to a pixel budget and reads it from a grid already in memory.
 * FitWindow chooses the decimation step. SourceColumn and SourceRow sample the cell at the centre
 * of each block, and CellsUnder maps grid cells back to whole blocks. WindowInfo rewrites corners,
 * origin and spacing for what was read. The grid source's Read combines these one column at a
 * time.
 */
#include "dem/RasterWindow.h"

#include "dem/DEMLoader.h"
#include "platform/KVError.h"

#include <algorithm>
#include <limits>

namespace kv {

namespace {

// Rounds up for positive values: CeilDiv(10000, 3) is 3334, so a partial last block still gets its
// own cell.
int64_t CeilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

// The raster cell at the centre of block `index` of `count` blocks over `length` cells.
int32_t CentreCell(int32_t first, int32_t length, int32_t count, int32_t index)
{
    // Samples half a block in, computed in 64 bits so that index times length cannot overflow: 10
    // cells in 4 blocks sample offsets 1, 3, 6 and 8.
    return first + static_cast<int32_t>((2 * int64_t{index} + 1) * length / (2 * int64_t{count}));
}

// The first raster cell of block `index` (index == count gives the end of the box).
int32_t BlockStart(int32_t first, int32_t length, int32_t count, int32_t index)
{
    // Boundaries round down: 10 cells in 4 blocks start at 0, 2, 5 and 7, and index 4 gives 10.
    return first + static_cast<int32_t>(int64_t{index} * length / count);
}

} // namespace

int32_t TRasterWindow::SourceColumn(int32_t col) const
{
    return CentreCell(Box.C0, Box.Width(), Cols, col);
}

int32_t TRasterWindow::SourceRow(int32_t row) const
{
    return CentreCell(Box.R0, Box.Height(), Rows, row);
}

TCellBox TRasterWindow::CellsUnder(const TCellBox& cells) const
{
    // Clamping keeps an index past either edge on the window's own edges. An end index maps to the
    // start of the next block, so the result covers whole blocks.
    const auto col = [this](int32_t c) { return BlockStart(Box.C0, Box.Width(), Cols, std::clamp(c, 0, Cols)); };
    const auto row = [this](int32_t r) { return BlockStart(Box.R0, Box.Height(), Rows, std::clamp(r, 0, Rows)); };
    return {col(cells.C0), row(cells.R0), col(cells.C1), row(cells.R1)};
}

TRasterWindow FitWindow(const TCellBox& box, const TPixelBudget& budget)
{
    TRasterWindow window;
    window.Box = box;
    const int64_t width = std::max(box.Width(), 0);
    const int64_t height = std::max(box.Height(), 0);
    if (width == 0 || height == 0)
        return window;
    const auto fits = [&](int64_t step) {
        const int64_t cols = CeilDiv(width, step);
        const int64_t rows = CeilDiv(height, step);
        return cols <= budget.MaxSide && rows <= budget.MaxSide && cols * rows <= budget.MaxCells;
    };
    // The smallest step that fits, found by doubling then halving the gap: fits() only ever
    // turns true as the step grows.
    int64_t high = 1;
    // Example under MapPixelBudget: a 10000 by 5000 box fails at steps 1 and 2, where 10000 and
    // 5000 columns exceed 4096, and fits at step 4.
    while (!fits(high) && high < std::max(width, height))
        high *= 2;
    int64_t low = high / 2; // does not fit (or 0)
    // The example then tries step 3: 3334 by 1667 cells, about 5.6 million, fit both limits, so
    // Step becomes 3.
    while (high - low > 1) {
        const int64_t middle = (low + high) / 2;
        (fits(middle) ? high : low) = middle;
    }
    window.Step = static_cast<int32_t>(high);
    window.Cols = static_cast<int32_t>(CeilDiv(width, high));
    window.Rows = static_cast<int32_t>(CeilDiv(height, high));
    return window;
}

TDEMInfo WindowInfo(const TDEMInfo& whole, int32_t wholeCols, int32_t wholeRows, const TRasterWindow& window)
{
    TDEMInfo info = whole;
    if (!window.Decimated() && window.Box == TCellBox{0, 0, wholeCols, wholeRows})
        return info;
    const double west = std::min(whole.Corners[cnSW].East, whole.Corners[cnNW].East);
    const double south = BaseNorthOf(whole);
    const double north = south + NorthSpanOf(whole);
    const double x = whole.Resolution[0];
    const double y = whole.Resolution[1];
    const double xStep = window.Decimated() ? x * window.CellsPerColumn() : x;
    const double yStep = window.Decimated() ? y * window.CellsPerRow() : y;
    // A USGS header's corners are its outermost cells' centres; every other's are their outer edges.
    const int32_t centres = whole.SourceFormat == dfUSGS ? 1 : 0;
    const TCellBox& box = window.Box;
    const double boxWest = west + box.C0 * x;
    // Box rows count from the north: reading rows 10 to 80 of a 100-row raster leaves 20 rows
    // south of the box, so its south edge is south + 20 y.
    const double boxSouth = south + (wholeRows - box.R1) * y;
    // With centres as corners, Cols samples span Cols - 1 steps, so a USGS box's east corner lies
    // one step further west than an edge-based one.
    const double boxEast = boxWest + (window.Cols - centres) * xStep;
    const double boxNorth = boxSouth + (window.Rows - centres) * yStep;
    info.Corners[cnSW] = {boxWest, boxSouth};
    info.Corners[cnNW] = {boxWest, boxNorth};
    info.Corners[cnNE] = {boxEast, boxNorth};
    info.Corners[cnSE] = {boxEast, boxSouth};
    info.OriginEast = whole.OriginEast + (boxWest - west);
    info.OriginNorth = whole.OriginNorth + (boxNorth - north);
    info.Resolution = {xStep, yStep, whole.Resolution[2]};
    info.ProfileCols = window.Cols;
    info.ProfileRows = whole.SourceFormat == dfUSGS ? 1 : window.Rows;
    return info;
}

void TRasterSource::ReadBox(const TCellBox& box, TDEMArray& dem, const TProgressProc& progress)
{
    Read({box, box.Width(), box.Height(), 1}, dem, progress);
}

TRasterWindow TRasterSource::ReadFitted(const TCellBox& box, const TPixelBudget& budget, TDEMArray& dem,
                                        const TProgressProc& progress)
{
    const TRasterWindow window = FitWindow(box, budget);
    Read(window, dem, progress);
    return window;
}

namespace {

class TGridRasterSource final : public TRasterSource {
public:
    explicit TGridRasterSource(TDEMArray dem) : Grid_(std::move(dem)) {}

    const TDEMInfo& Header() const override { return Grid_.Info; }
    int32_t Cols() const override { return Grid_.Cols(); }
    int32_t Rows() const override { return Grid_.Rows(); }

    void Read(const TRasterWindow& window, TDEMArray& dem, const TProgressProc& progress) override
    {
        const TCellBox& box = window.Box;
        if (box.C0 < 0 || box.R0 < 0 || box.C1 > Grid_.Cols() || box.R1 > Grid_.Rows() || window.Cols <= 0 ||
            window.Rows <= 0)
            throw EKorvelaError(Grid_.Info.MapName + ": the box of cells lies outside the grid");
        CheckGridSize(window.Cols, window.Rows, Grid_.Info.MapName);
        dem.SetSize(window.Cols, window.Rows);
        int32_t low = std::numeric_limits<int32_t>::max();
        int32_t high = std::numeric_limits<int32_t>::min();
        for (int32_t c = 0; c < window.Cols; ++c) {
            const int32_t* source = Grid_.Column(window.SourceColumn(c));
            int32_t* target = dem.Column(c);
            for (int32_t r = 0; r < window.Rows; ++r) {
                // Both grids keep their rows from the south.
                const int32_t value = source[Grid_.Rows() - 1 - window.SourceRow(r)];
                target[window.Rows - 1 - r] = value;
                if (value != VoidValue) {
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
            }
            if (progress)
                progress(static_cast<int>(int64_t{c + 1} * 100 / window.Cols));
        }
        // WindowInfo copies the whole grid's extremes, so they are replaced just after.
        dem.Info = WindowInfo(Grid_.Info, Grid_.Cols(), Grid_.Rows(), window);
        // When every sampled cell is void, low stays above high and both extremes become 0.
        dem.Info.DataMin = low <= high ? low : 0;
        dem.Info.DataMax = low <= high ? high : 0;
    }

    std::pair<int32_t, int32_t> Range(const TProgressProc&) override
    {
        return {Grid_.Info.DataMin, Grid_.Info.DataMax};
    }

private:
    TDEMArray Grid_;
};

} // namespace

std::unique_ptr<TRasterSource> GridRasterSource(TDEMArray dem)
{
    return std::make_unique<TGridRasterSource>(std::move(dem));
}

} // namespace kv
