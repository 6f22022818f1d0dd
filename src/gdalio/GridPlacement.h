#pragma once
// Where things given in their own coordinates (GPS positions, georeferenced pictures) lie among a
// grid's cells. Positions are fractional cell numbers: cell (c, r) has its centre at (c, r), columns
// from the west and rows from the north, as `grid` and --cells number them.

#include "dem/DEMLib.h"
#include "dem/RasterWindow.h"
#include "tracks/GPXReader.h"

#include <span>
#include <vector>

namespace kv {

// A box of cells: columns C0..C1 - 1, rows R0..R1 - 1 from the north.
struct TCellWindow {
    int32_t C0 = 0;
    int32_t R0 = 0;
    int32_t C1 = 0;
    int32_t R1 = 0;
};

// WGS84 positions among the DEM's cells, through the grid's reference system (OSR). A position the
// transformation cannot reach is NaN. Throws EKorvelaError when the grid's position is unknown
// (UTM zone 0) or its reference system cannot be named.
std::vector<TCellPoint> CellPointsOfWGS84(const TDEMArray& dem, std::span<const TGeoPoint> points);
// The same from the grid's header and row count.
std::vector<TCellPoint> CellPointsOfWGS84(const TDEMInfo& info, int32_t rows, std::span<const TGeoPoint> points);

} // namespace kv
