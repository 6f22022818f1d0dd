/*
 * Turns a DEM header into a GDAL reference system and geotransform, and writes the DEM's cells as
 * a tiled, deflate-compressed GeoTIFF. The picture code also uses CRSOf and GeoTransformOf to
 * place pictures on the same grid. SaveGeoTIFFFile chooses 16- or 32-bit cells from the value
 * range, builds the file in GDAL's in-memory file system one block of lines at a time, closes it
 * so GDAL finishes it, and then writes the buffer to disk through WriteFileAtomically.
 */
#include "gdalio/GeoTIFFWriter.h"

#include "GDALSession.h"
#include "dem/DEMLoader.h"
#include "dem/KVDEMInfo.h"
#include "platform/FileIO.h"
#include "platform/KVError.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

namespace {

// Both the tile edge requested in the creation options and the number of raster lines sent per
// write, so each write fills one row of tiles.
constexpr int TileSize = 256;
constexpr double MetresPerFoot = 0.3048;

// Deleter that lets a unique_ptr destroy the spatial reference on every exit, throws included.
struct TSpatialRefFree {
    void operator()(OGRSpatialReferenceH srs) const { OSRDestroySpatialReference(srs); }
};
using TSpatialRef = std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, TSpatialRefFree>;

// CRS units (degrees, metres, or the State Plane's own unit) per ground unit of the header.
double CRSUnitsPerGroundUnit(const TDEMInfo& info)
{
    // Geographic headers are in arc-seconds or radians and become degrees; 3 arc-seconds becomes
    // 0.000833 degrees. UTM in feet becomes metres, and every other case keeps its own unit.
    if (info.GroundRef == 0)
        return info.GroundUnits == ucRadians ? 180.0 / std::numbers::pi : 1.0 / 3600.0;
    if (info.GroundRef == 1 && info.GroundUnits == ucFeet)
        return MetresPerFoot;
    return 1.0;
}

// Datum names for OSRSetWellKnownGeogCS, used only when no EPSG code is found; every other code
// falls back to WGS84.
const char* WellKnownDatum(uint8_t horizDatum)
{
    switch (horizDatum) {
    case 1:
        return "NAD27";
    case 2:
        return "WGS72";
    case 4:
        return "NAD83";
    default:
        return "WGS84";
    }
}

// The EPSG code of the geographic or UTM CRS, 0 when EPSG has none for it.
int EPSGCodeOf(const TDEMInfo& info)
{
    // UTM codes are a per-datum base plus the zone: zone -33 on the default datum gives 32733. A
    // southern zone on datum 1 or 4, or a northern zone past 22 or 23, gives 0.
    const int zone = std::abs(info.Zone);
    const bool north = info.Zone > 0;
    if (info.GroundRef == 0)
        return info.HorizDatum == 1 ? 4267 : info.HorizDatum == 2 ? 4322 : info.HorizDatum == 4 ? 4269 : 4326;
    switch (info.HorizDatum) {
    case 1:
        return north && zone <= 22 ? 26700 + zone : 0;
    case 2:
        return (north ? 32200 : 32300) + zone;
    case 4:
        return north && zone <= 23 ? 26900 + zone : 0;
    default:
        return (north ? 32600 : 32700) + zone;
    }
}

} // namespace

// Returns an empty string for a UTM header with zone 0, which callers treat as "position unknown".
// It throws for zones past 60, unknown State Plane zones and other reference codes.
std::string CRSOf(const TDEMInfo& info)
{
    TSpatialRef srs(OSRNewSpatialReference(nullptr));
    OGRErr result = OGRERR_NONE;
    if (info.GroundRef == 1 && info.Zone == 0)
        return {};
    if (info.GroundRef == 1 && std::abs(info.Zone) > 60)
        throw EKorvelaError("The grid names UTM zone " + std::to_string(info.Zone) + ", which does not exist");
    if (info.GroundRef == 0 || info.GroundRef == 1) {
        const int code = EPSGCodeOf(info);
        if (code != 0) {
            result = OSRImportFromEPSG(srs.get(), code);
        } else {
            // Without an EPSG code, the system is built as a named geographic system with the UTM
            // projection added.
            result = OSRSetWellKnownGeogCS(srs.get(), WellKnownDatum(info.HorizDatum));
            if (result == OGRERR_NONE)
                result = OSRSetUTM(srs.get(), std::abs(info.Zone), info.Zone > 0);
        }
    } else if (info.GroundRef == 2) {
        const bool feet = info.GroundUnits == ucFeet;
        // NAD83 when HorizDatum is 4, NAD27 otherwise, in US feet or metres as the header says.
        result = OSRSetStatePlaneWithUnits(srs.get(), info.Zone, info.HorizDatum == 4, feet ? "Foot" : "Meter",
                                           feet ? MetresPerFoot : 1.0);
        if (result != OGRERR_NONE)
            throw EKorvelaError("The grid names State Plane zone " + std::to_string(info.Zone) +
                                ", which GeoTIFF export does not know");
    } else {
        throw EKorvelaError("The grid has ground reference system " + std::to_string(info.GroundRef) +
                            ", which GeoTIFF export does not know");
    }
    char* wkt = nullptr;
    if (result != OGRERR_NONE || OSRExportToWkt(srs.get(), &wkt) != OGRERR_NONE)
        throw EKorvelaError("Cannot describe the grid's coordinate system for GeoTIFF");
    std::string text = wkt;
    CPLFree(wkt);
    return text;
}

namespace {

// Valid cells' range; {0, 0} when there are none.
std::pair<int32_t, int32_t> CellRange(const TDEMArray& dem)
{
    // Starts inverted so that low <= high holds only once a valid cell has been seen; an all-void
    // grid gives {0, 0}.
    int32_t low = std::numeric_limits<int32_t>::max();
    int32_t high = std::numeric_limits<int32_t>::min();
    for (int32_t c = 0; c < dem.Cols(); ++c) {
        const int32_t* column = dem.Column(c);
        for (int32_t r = 0; r < dem.Rows(); ++r)
            if (column[r] != VoidValue) {
                low = std::min(low, column[r]);
                high = std::max(high, column[r]);
            }
    }
    return low <= high ? std::pair{low, high} : std::pair{0, 0};
}

// Raster lines [first, first + lines) as a row-major buffer of T, void cells as `noData`.
template <typename T>
void FillLines(const TDEMArray& dem, int32_t first, int32_t lines, T noData, std::vector<T>& buffer)
{
    // Raster line i is DEM row rows - 1 - (first + i), so with 1000 rows the first line written is
    // DEM row 999; DEM rows run south to north. Columns are handled 64 at a time across the
    // block's lines.
    const int32_t cols = dem.Cols();
    const int32_t rows = dem.Rows();
    buffer.resize(static_cast<size_t>(cols) * static_cast<size_t>(lines));
    for (int32_t c0 = 0; c0 < cols; c0 += 64) {
        const int32_t c1 = std::min(cols, c0 + 64);
        for (int32_t i = 0; i < lines; ++i) {
            const int32_t row = rows - 1 - (first + i);
            T* out = buffer.data() + static_cast<size_t>(i) * static_cast<size_t>(cols);
            for (int32_t c = c0; c < c1; ++c) {
                const int32_t v = dem.Column(c)[row];
                out[c] = v == VoidValue ? noData : static_cast<T>(v);
            }
        }
    }
}

// Writes all rows in blocks of TileSize lines and reports percent done after each block; the
// product is taken in 64 bits, and the last call reports 100.
template <typename T>
void WriteCells(const TDEMArray& dem, GDALRasterBandH band, GDALDataType type, T noData, const TProgressProc& progress,
                const TGDALErrorScope& errors)
{
    std::vector<T> buffer;
    const int32_t rows = dem.Rows();
    for (int32_t line = 0; line < rows; line += TileSize) {
        const int32_t lines = std::min(TileSize, rows - line);
        FillLines(dem, line, lines, noData, buffer);
        if (GDALRasterIO(band, GF_Write, 0, line, dem.Cols(), lines, buffer.data(), dem.Cols(), lines, type, 0, 0) !=
            CE_None)
            throw EKorvelaError("Cannot write the GeoTIFF's cells" + errors.Detail());
        if (progress)
            progress(static_cast<int>(int64_t{line + lines} * 100 / rows));
    }
}

// A name in GDAL's in-memory file system no other export uses.
std::string MemoryFileName()
{
    static std::atomic<uint64_t> counter{0};
    return "/vsimem/korvela3d-export-" + std::to_string(counter++) + ".tif";
}

} // namespace

std::array<double, 6> GeoTransformOf(const TDEMArray& dem)
{
    return GeoTransformOf(dem.Info, dem.Rows());
}

// `rows` is used only for USGS grids. A spacing that is zero, negative, NaN or infinite throws.
std::array<double, 6> GeoTransformOf(const TDEMInfo& info, int32_t rows)
{
    const double dx = info.Resolution[0];
    const double dy = info.Resolution[1];
    if (!(dx > 0.0) || !(dy > 0.0) || !std::isfinite(dx) || !std::isfinite(dy))
        throw EKorvelaError("The grid has no cell size (a spacing of " + FormatGeneral(dx) + " by " +
                            FormatGeneral(dy) + "), so it cannot be placed in a GeoTIFF");
    const auto& c = info.Corners;
    double west = 0.0;
    double north = 0.0;
    // USGS points are cell centres, so the edge lies half a cell outward: a western corner at
    // 500000 with 30-unit cells gives 499985.
    if (info.SourceFormat == dfUSGS) {
        // Grid points: column 0 on the western corner, row 0 on the southern one.
        west = std::min(c[cnSW].East, c[cnNW].East) - dx / 2.0;
        north = BaseNorthOf(info) + (rows - 1) * dy + dy / 2.0;
    } else if (info.SourceFormat == dfSDTS && (info.OriginEast != 0.0 || info.OriginNorth != 0.0)) {
        // Grid points: the raster origin is the north-western one.
        west = info.OriginEast - dx / 2.0;
        north = info.OriginNorth + dy / 2.0;
    } else {
        // Cell edges.
        west = std::min(c[cnSW].East, c[cnNW].East);
        north = std::max(c[cnNW].North, c[cnNE].North);
    }
    const double f = CRSUnitsPerGroundUnit(info);
    return {west * f, dx * f, 0.0, north * f, 0.0, -dy * f};
}

void SaveGeoTIFFFile(const TDEMArray& dem, const std::filesystem::path& fileName, const TProgressProc& progress)
{
    if (dem.Cols() <= 0 || dem.Rows() <= 0)
        throw EKorvelaError("The grid has no cells to write");
    const std::array<double, 6> gt = GeoTransformOf(dem);
    const std::string crs = CRSOf(dem.Info);
    const auto [low, high] = CellRange(dem);
    // -32768 is kept for no-data, so values from -32767 to 32767 use Int16 and anything wider uses
    // Int32.
    const bool small = low >= -32767 && high <= 32767;
    const GDALDataType type = small ? GDT_Int16 : GDT_Int32;

    EnsureGDALDrivers();
    TGDALErrorScope errors;
    GDALDriverH driver = GDALGetDriverByName("GTiff");
    if (!driver)
        throw EKorvelaError("GDAL was built without its GeoTIFF driver");
    const std::string memoryFile = MemoryFileName();
    // 256-pixel tiles, deflate with horizontal differencing, and BigTIFF only when GDAL judges the
    // file may need it.
    const char* options[] = {"TILED=YES",   "BLOCKXSIZE=256",   "BLOCKYSIZE=256", "COMPRESS=DEFLATE",
                             "PREDICTOR=2", "BIGTIFF=IF_SAFER", nullptr};
    // Unlinks the in-memory file on every exit; it is declared before the dataset's scope, so it
    // runs after the buffer has been written out.
    struct TMemoryFileRemover {
        std::string Name;
        ~TMemoryFileRemover() { VSIUnlink(Name.c_str()); }
    } remover{memoryFile};
    {
        TGDALDataset out(
            GDALCreate(driver, memoryFile.c_str(), dem.Cols(), dem.Rows(), 1, type, const_cast<char**>(options)));
        if (!out)
            throw EKorvelaError("Cannot create a GeoTIFF of " + std::to_string(dem.Cols()) + " by " +
                                std::to_string(dem.Rows()) + " cells" + errors.Detail());
        GDALSetGeoTransform(out.get(), const_cast<double*>(gt.data()));
        if (!crs.empty())
            GDALSetProjection(out.get(), crs.c_str());
        if (!dem.Info.MapName.empty())
            GDALSetMetadataItem(out.get(), "TIFFTAG_IMAGEDESCRIPTION", dem.Info.MapName.c_str(), nullptr);
        GDALRasterBandH band = GDALGetRasterBand(out.get(), 1);
        // The no-data value matches the one FillLines writes for void cells.
        GDALSetRasterNoDataValue(band, small ? -32768.0 : static_cast<double>(VoidValue));
        GDALSetRasterUnitType(band, dem.Info.ElevUnits == ucFeet ? "ft" : "m");
        if (small)
            WriteCells<int16_t>(dem, band, type, int16_t{-32768}, progress, errors);
        else
            WriteCells<int32_t>(dem, band, type, VoidValue, progress, errors);
        // Closing makes GDAL finish the file; release hands the handle over so the wrapper does
        // not close it a second time.
        GDALClose(out.release());
        // Errors GDAL reported while writing or closing are raised here, even when no call
        // returned failure.
        if (!errors.LastError().empty())
            throw EKorvelaError("Cannot finish the GeoTIFF" + errors.Detail());
    }
    vsi_l_offset length = 0;
    // FALSE leaves the buffer owned by GDAL; it stays valid until the remover unlinks it, which
    // happens after the write to disk.
    const GByte* bytes = VSIGetMemFileBuffer(memoryFile.c_str(), &length, FALSE);
    if (!bytes)
        throw EKorvelaError("Cannot finish the GeoTIFF" + errors.Detail());
    WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
}

} // namespace kv
