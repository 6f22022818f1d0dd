/*
 * Copies a box of DEM cells into a row-major float raster in metres, flipping the DEM's
 * south-to-north columns into north-to-south rows and turning void raw values into NaN.
 */
#include "terrain/ElevationGrid.h"

#include "dem/DEMLib.h"
#include "platform/KVError.h"

#include <limits>
#include <string>

namespace kv {

TElevationRaster ElevationRasterFromDEM(const TDEMArray& dem, const TCellBox& box)
{
    // C1 and R1 are exclusive: they may equal the grid's size, and the box must hold at least one
    // cell each way.
    if (box.C0 < 0 || box.R0 < 0 || box.C1 > dem.Cols() || box.R1 > dem.Rows() || box.Width() < 1 || box.Height() < 1)
        throw EKorvelaError("The cells " + std::to_string(box.C0) + "," + std::to_string(box.R0) + "," +
                            std::to_string(box.C1) + "," + std::to_string(box.R1) + " are not a box within the " +
                            std::to_string(dem.Cols()) + " x " + std::to_string(dem.Rows()) + " grid");
    TElevationRaster raster;
    raster.Width = box.Width();
    raster.Height = box.Height();
    raster.Cells.resize(size_t(raster.Width) * size_t(raster.Height));
    const double scale = ElevationInMeters(dem.Info, 1.0);
    for (int32_t c = 0; c < raster.Width; ++c) {
        // The DEM's columns run south to north; the raster's rows north to south.
        const int32_t* column = dem.Column(box.C0 + c);
        for (int32_t r = 0; r < raster.Height; ++r) {
            // With 100 DEM rows and R0 = 10, raster row 0 reads column index 89, the box's
            // northern row counted from the south.
            const int32_t value = column[dem.Rows() - 1 - (box.R0 + r)];
            raster.Cells[size_t(r) * size_t(raster.Width) + size_t(c)] =
                value <= -32767 ? std::numeric_limits<float>::quiet_NaN() : float(value * scale);
        }
    }
    return raster;
}

} // namespace kv
