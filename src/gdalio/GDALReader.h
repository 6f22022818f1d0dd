#pragma once
// Reads band 1 of a GeoTIFF, SRTM .hgt tile or ESRI ASCII grid through GDAL into the elevation
// grid. GDAL only ever sees regular files, opens them only with the drivers of those formats and
// reads nothing beside them (no network, no sidecar files but an ASCII grid's .prj). Under the
// program's own rules:
//  - every raster row becomes a grid row (cells are areas: nothing is dropped at an edge), the
//    southernmost one row 0; a raster stored south-up or east-to-west is turned round;
//  - a cell holds the band's value after its scale and offset, rounded to the nearest integer
//    (halves to even); the band's nodata value, NaN and values beyond the 32-bit range are void;
//  - a geographic CRS gives GroundRef 0, corners and spacing in arc-seconds; UTM (also an
//    unnamed transverse Mercator with UTM's parameters) gives GroundRef 1 and the zone, negative
//    south of the equator; any other projected CRS is warped (bilinear) to the UTM zone of the
//    raster's centre and the defect report says so; a raster without a CRS loads as a metre grid
//    with GroundRef 1 and zone 0, and the defect report says its position is unknown;
//  - the corners are the outer edges of the raster's cells, so they span exactly Cols x x-spacing
//    and Rows x y-spacing;
//  - a rotated geotransform is refused: the grid runs along east and north.

#include "dem/DEMLib.h"
#include "dem/RasterWindow.h"
#include "platform/KVError.h"

#include <filesystem>
#include <functional>

namespace kv {

// Thrown when GDAL recognises no raster format in a file (or cannot open it at all).
class EGDALOpenError : public EKorvelaError {
public:
    using EKorvelaError::EKorvelaError;
};

// Thrown for a file whose first bytes show another kind of file than an elevation raster
// ("x.dem: a VRT file; only elevation rasters are read ...").
class EForeignFileError : public EGDALOpenError {
public:
    using EGDALOpenError::EGDALOpenError;
};

// Refills `dem` from band 1 of the raster `fileName`. The size is checked against the file's
// bytes (a raster declaring far more cells than its bytes can carry is refused) and the available
// memory before the grid is allocated; the raster is read block by block, reporting progress
// after each. Throws EGDALOpenError when no allowed driver opens the file (EForeignFileError when
// its first bytes show what else it is), and
// EKorvelaError with one sentence when its header cannot be held (no band, a zero, NaN or rotated pixel size, a grid
// too large); the grid then stays valid but may be partly refilled.
void LoadGDALFile(const std::filesystem::path& fileName, TDEMArray& dem, const TProgressProc& progress = {});

// Band 1 of the raster `fileName` opened for reading a window at a time (TRasterSource): its
// header read under the rules above and checked as LoadGDALFile checks it, no cell yet. Only the
// cells of blocks that hold data (a sparse GeoTIFF's unwritten blocks hold none) must be within
// what the file's bytes can hold; a window is limited by the memory its own grid needs. Throws
// as LoadGDALFile.
std::unique_ptr<TRasterSource> OpenGDALRaster(const std::filesystem::path& fileName);

// The unit of a band's elevations: feet for "ft", "foot", "feet" and "US survey foot" (any
// case), else meters.
TUnitCode ElevationUnitOf(const std::string& bandUnit);

} // namespace kv
