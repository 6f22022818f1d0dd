#pragma once
// Reading a raster only as far as needed: a box of its cells at full resolution, or fewer cells
// (each standing for a block of raster cells) to fit what a picture or a grid can hold. The
// window arithmetic is here; the sources are the data layer's grids (GridRasterSource) and GDAL's
// rasters (OpenGDALRaster), both opened through OpenElevationRaster.

#include "dem/DEMLib.h"

#include <functional>
#include <memory>
#include <utility>

namespace kv {

// Receives the share of the work done, 0 to 100.
using TProgressProc = std::function<void(int percent)>;

// A box of grid cells: columns C0..C1-1 from the west, rows R0..R1-1 from the north.
struct TCellBox {
    int32_t C0 = 0;
    int32_t R0 = 0;
    int32_t C1 = 0;
    int32_t R1 = 0;
    int32_t Width() const { return C1 - C0; }
    int32_t Height() const { return R1 - R0; }
    bool operator==(const TCellBox&) const = default;
};

// A position among a grid's cells: cell (c, r) has its centre at (c, r), columns from the west and
// rows from the north; NaN where a position could not be placed.
struct TCellPoint {
    double Col = 0.0;
    double Row = 0.0;
};

// How many cells a read may give: at most MaxSide in either direction and MaxCells in all.
struct TPixelBudget {
    int32_t MaxSide = 0;
    int64_t MaxCells = 0;
};

// What the map can show one pixel per cell.
inline constexpr TPixelBudget MapPixelBudget{4096, int64_t{16} << 20};

// A box of a raster's cells and the grid it is read into: Cols x Rows cells, each standing for
// Box.Width() / Cols raster columns and Box.Height() / Rows raster rows (at most Step each way).
struct TRasterWindow {
    TCellBox Box;
    int32_t Cols = 0;
    int32_t Rows = 0;
    int32_t Step = 1; // the decimation factor: 1 reads every cell

    bool Decimated() const { return Step > 1; }
    // Raster cells per grid cell, east-west and north-south (Step, or a little less where the
    // box is no multiple of Step).
    double CellsPerColumn() const { return static_cast<double>(Box.Width()) / Cols; }
    double CellsPerRow() const { return static_cast<double>(Box.Height()) / Rows; }
    // The raster column (from the west) and row (from the north) that grid column `col` and
    // grid row `row` (from the north) are sampled from: the cell at the centre of their block.
    int32_t SourceColumn(int32_t col) const;
    int32_t SourceRow(int32_t row) const;
    // The raster cells a box of the grid's cells covers (both from the north): whole blocks.
    TCellBox CellsUnder(const TCellBox& cells) const;
};

// The window that reads `box` at full resolution when it fits `budget`, else with the smallest
// whole Step that fits. A box of no cells gives a window of none.
TRasterWindow FitWindow(const TCellBox& box, const TPixelBudget& budget);

// `whole` (the header of a raster of wholeCols x wholeRows cells) narrowed to what `window`
// reads: the box's corners (its outer cells' edges, or for a USGS header their centres), the
// spacing of the grid read, its size (a USGS header's
// profiles: one row of Cols); DataMin and DataMax stay for the reader to fill. A window of the
// whole raster at full resolution keeps the header as it is.
TDEMInfo WindowInfo(const TDEMInfo& whole, int32_t wholeCols, int32_t wholeRows, const TRasterWindow& window);

// A raster read a window at a time.
class TRasterSource {
public:
    virtual ~TRasterSource() = default;

    // The whole raster's header: corners, spacing, units and defect report; DataMin and DataMax
    // are meaningful only once Range() has been asked.
    virtual const TDEMInfo& Header() const = 0;
    // The whole raster's size in cells.
    virtual int32_t Cols() const = 0;
    virtual int32_t Rows() const = 0;
    TCellBox Whole() const { return {0, 0, Cols(), Rows()}; }

    // Refills `dem` with `window` (within Whole()): Cols x Rows cells (rows from the south, as
    // every grid), the header WindowInfo gives, DataMin and DataMax of the cells read. Memory
    // beyond the grid stays bounded by a strip of the window. Throws EKorvelaError naming the
    // file when the cells cannot be read or the grid cannot be held.
    virtual void Read(const TRasterWindow& window, TDEMArray& dem, const TProgressProc& progress = {}) = 0;

    // Reads `box` at full resolution.
    void ReadBox(const TCellBox& box, TDEMArray& dem, const TProgressProc& progress = {});
    // Reads `box` at the finest resolution that fits `budget` (MapPixelBudget for the map of the
    // whole raster, TopoPixelBudget for "Edit"); the window returned says whether it decimated,
    // by how much, and which raster cells a cell of `dem` (or a pixel of its picture) covers.
    TRasterWindow ReadFitted(const TCellBox& box, const TPixelBudget& budget, TDEMArray& dem,
                             const TProgressProc& progress = {});

    // The lowest and highest valid cell of the whole raster ({0, 0} when all are void), read
    // through a strip at a time when not known yet.
    virtual std::pair<int32_t, int32_t> Range(const TProgressProc& progress = {}) = 0;
};

// A grid already in memory (what the data layer's own readers load) as a raster source.
std::unique_ptr<TRasterSource> GridRasterSource(TDEMArray dem);

} // namespace kv
