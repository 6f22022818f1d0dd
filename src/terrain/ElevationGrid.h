#pragma once
// A read-only view of an elevation raster as the adaptive mesher and its error measure read it:
// row-major float samples, row 0 the northern row, column 0 the western one. A sample at or below
// the void limit, or NaN, holds no data.

#include "dem/RasterWindow.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

struct TElevationGridView {
    const float* Cells = nullptr;
    int32_t Width = 0;  // columns, west to east
    int32_t Height = 0; // rows, north to south
    float VoidLimit = -32767.0f;

    bool IsVoid(float value) const { return !(value > VoidLimit); } // NaN is void too
    float At(int32_t x, int32_t y) const { return Cells[size_t(y) * size_t(Width) + size_t(x)]; }
    int64_t CellCount() const { return int64_t(Width) * int64_t(Height); }
};

// A mesh vertex at a grid sample: column, row (from the north) and the sample's height.
struct TGridVertex {
    int32_t X = 0;
    int32_t Y = 0;
    float Z = 0.0f;
};

class TDEMArray;

// A grid of heights that owns its samples.
struct TElevationRaster {
    std::vector<float> Cells;
    int32_t Width = 0;
    int32_t Height = 0;
    TElevationGridView View() const { return {Cells.data(), Width, Height}; }
};

// The box's cells of the DEM as heights in metres (feet grids converted), voids (the void value
// and raw values at or below -32767) as NaN. Throws EKorvelaError for a box outside the grid or
// an empty one.
TElevationRaster ElevationRasterFromDEM(const TDEMArray& dem, const TCellBox& box);

} // namespace kv
