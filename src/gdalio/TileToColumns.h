#pragma once
// Turning a tile of raster lines into runs of the column-major grid: the transpose at the heart of
// reading a raster line by line into columns.

#include <cstdint>

namespace kv {

// Writes `lines` lines of `width` cells each from `tile` (row-major, `stride` cells from one line
// to the next) into the grid: cell k of line i goes to columns[k][start - i] when `descending`,
// else to columns[k][start + i]. Four lines by four columns go through registers at a time.
void TileToColumns(const int32_t* tile, int32_t stride, int32_t lines, int32_t width, int32_t* const* columns,
                   int32_t start, bool descending);

} // namespace kv
