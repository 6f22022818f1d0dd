#include "gdalio/GDALReader.h"

#include "GDALInput.h"
#include "GDALSession.h"
#include "TileToColumns.h"
#include "platform/FileIO.h"
#include "platform/KVError.h"
#include "platform/MemoryStatus.h"
#include "platform/Rounding.h"
#include "platform/TextCase.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdalwarper.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <future>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace kv {

namespace {

using TGeoTransform = std::array<double, 6>;

constexpr double ArcSecondsPerDegree = 3600.0;
// Compression reaches about a thousand cells a byte on the flattest real terrain; a raster
// declaring more is refused, unless its grid is small anyway (16 MB).
constexpr int64_t CellsPerFileByte = 1024;
constexpr int64_t CellsWithoutBytes = int64_t{4} << 20;
// A block GDAL decodes may take this much whatever the file's size.
constexpr int64_t BlockBytesWithoutFile = int64_t{32} << 20;
// Raster lines are read in chunks of about this many bytes.
constexpr size_t ChunkBytes = size_t{2} << 20;
// Columns transposed together: their cells stay in the cache while the lines pass.
constexpr int32_t TileColumns = 64;

struct TSpatialRefFree {
    void operator()(OGRSpatialReferenceH srs) const { OSRDestroySpatialReference(srs); }
};
using TSpatialRef = std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, TSpatialRefFree>;

std::string FormatNumber(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value == 0.0 ? 0.0 : value);
    return std::string(buffer, result.ptr);
}

// HorizDatum of a CRS: 1 NAD27, 2 WGS72, 3 WGS84, 4 NAD83, 0 for any other datum.
uint8_t DatumCodeOf(OGRSpatialReferenceH srs)
{
    const char* datum = OSRGetAttrValue(srs, "DATUM", 0);
    std::string name = datum ? datum : "";
    if (name.rfind("D_", 0) == 0)
        name.erase(0, 2);
    const std::pair<const char*, uint8_t> known[] = {
        {"North_American_Datum_1927", 1},  {"North_American_1927", 1},
        {"World_Geodetic_System_1972", 2}, {"WGS_1972", 2},
        {"World_Geodetic_System_1984", 3}, {"WGS_1984", 3},
        {"North_American_Datum_1983", 4},  {"North_American_1983", 4},
    };
    for (const auto& [text, code] : known)
        if (SameTextIgnoringCase(name, text))
            return code;
    return 0;
}

std::string NameOf(OGRSpatialReferenceH srs)
{
    const char* name = OSRGetName(srs);
    return name && *name ? name : "an unnamed projection";
}

// The raster actually read: the file's own, or a warped view of it (which needs the source
// datasets alive while it is read).
struct TRaster {
    TGDALDataset Source;
    TGDALDataset Warped;

    GDALDatasetH Read() const { return Warped ? Warped.get() : Source.get(); }
};

TGDALDataset OpenRaster(const std::filesystem::path& fileName, TGDALInput& input)
{
    // GDAL's SRTM driver reads a tile named ".hgt.zip" through its zip file system, which
    // crashed on damaged archives: archives are unpacked by the user, not read here.
    const std::string extension = fileName.extension().string();
    if (SameTextIgnoringCase(extension, ".zip") || SameTextIgnoringCase(extension, ".gz"))
        throw EForeignFileError(fileName.string() + ": an archive; unpack it first: only elevation rasters are read (" +
                                AllowedFormatsText() + ")");
    RefuseOversizedAsciiGrid(fileName, input.Bytes);
    TGDALErrorScope errors;
    std::vector<char*> siblings = input.SiblingList();
    GDALDatasetH dataset = GDALOpenEx(input.Name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, AllowedDriverNames(),
                                      nullptr, siblings.data());
    if (dataset)
        return TGDALDataset(dataset);
    const std::string name = fileName.string();
    if (!errors.LastError().empty()) // an allowed driver took the file and failed on it
        throw EGDALOpenError("Cannot read " + name + " as a raster: GDAL says \"" + errors.LastError() + "\"");
    const std::string kind = ForeignKindOf(fileName);
    if (!kind.empty())
        throw EForeignFileError(name + ": " + kind + "; only elevation rasters are read (" + AllowedFormatsText() +
                                ")");
    throw EGDALOpenError(name + ": not an elevation raster this program reads (" + AllowedFormatsText() + ")");
}

// Refuses a raster that declares more cells than its file's bytes can carry.
void CheckCellsAgainstBytes(int64_t cols, int64_t rows, uint64_t bytes, const std::string& name)
{
    const long double cells = static_cast<long double>(cols) * static_cast<long double>(rows);
    const long double most =
        static_cast<long double>(CellsWithoutBytes) + static_cast<long double>(CellsPerFileByte) * bytes;
    if (cells > most)
        throw EKorvelaError(name + " declares " + std::to_string(cols) + " by " + std::to_string(rows) +
                            " cells, more than its " + std::to_string(bytes) +
                            " bytes can hold (compression packs at most " + std::to_string(CellsPerFileByte) +
                            " cells into a byte), so its whole grid is not read");
}

// Refuses, for reading windows, a raster whose blocks holding data (GDAL's data coverage: a
// sparse GeoTIFF's unwritten blocks hold none and cost nothing to read) declare more cells than
// the file's bytes can hold: many blocks sharing the same few compressed bytes would make a read
// of a small file decode without end.
void CheckCoveredCellsAgainstBytes(GDALDatasetH dataset, int64_t cols, int64_t rows, uint64_t bytes,
                                   const std::string& name)
{
    double percent = 100.0;
    TGDALErrorScope errors; // a driver without coverage answers "all data", which is the safe side
    const int status = GDALGetDataCoverageStatus(GDALGetRasterBand(dataset, 1), 0, 0, static_cast<int>(cols),
                                                 static_cast<int>(rows), 0, &percent);
    if (status & GDAL_DATA_COVERAGE_STATUS_UNIMPLEMENTED)
        percent = 100.0;
    const long double cells =
        static_cast<long double>(cols) * static_cast<long double>(rows) * std::clamp(percent, 0.0, 100.0) / 100.0L;
    const long double most =
        static_cast<long double>(CellsWithoutBytes) + static_cast<long double>(CellsPerFileByte) * bytes;
    if (cells > most)
        throw EKorvelaError(name + " declares " + std::to_string(static_cast<uint64_t>(cells)) +
                            " cells in blocks that hold data, more than its " + std::to_string(bytes) +
                            " bytes can hold (compression packs at most " + std::to_string(CellsPerFileByte) +
                            " cells into a byte)");
}

// GDAL decodes a whole block (of every band, when the bands are interleaved by pixel) to read
// any cell of it: blocks larger than the file's bytes can justify are refused.
void CheckBlocksAgainstBytes(GDALDatasetH dataset, uint64_t bytes, const std::string& name)
{
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(band, &blockX, &blockY);
    const int bands = GDALGetRasterCount(dataset);
    const long double blockBytes = static_cast<long double>(blockX) * static_cast<long double>(blockY) *
                                   GDALGetDataTypeSizeBytes(GDALGetRasterDataType(band)) * bands;
    const long double most =
        static_cast<long double>(BlockBytesWithoutFile) + static_cast<long double>(CellsPerFileByte) * bytes;
    if (blockBytes > most)
        throw EKorvelaError(name + " stores its cells in blocks of " + std::to_string(blockX) + " by " +
                            std::to_string(blockY) + " cells in " + std::to_string(bands) +
                            (bands == 1 ? " band" : " bands") + ", more than its " + std::to_string(bytes) +
                            " bytes can hold");
}

// Refuses a geotransform the grid cannot hold.
void CheckGeoTransform(const TGeoTransform& gt, const std::string& name)
{
    for (double value : gt)
        if (!std::isfinite(value))
            throw EKorvelaError(name + " has a geotransform that is not a number (" + FormatNumber(value) +
                                "), so its cells cannot be placed");
    if (gt[2] != 0.0 || gt[4] != 0.0)
        throw EKorvelaError(name + " is rotated against east and north (a geotransform with rotation terms " +
                            FormatNumber(gt[2]) + " and " + FormatNumber(gt[4]) +
                            "), which the grid cannot hold; rotate it north-up first (gdalwarp)");
    if (gt[1] == 0.0 || gt[5] == 0.0)
        throw EKorvelaError(name + " has a pixel size of 0 (" + FormatNumber(gt[1]) + " by " + FormatNumber(gt[5]) +
                            "), so its cells cannot be placed");
}

// Warps band 1 of `raster.Source` (bilinear, lazily: nothing is computed before it is read) to the
// UTM zone of its centre, keeping the source's datum. Returns the signed zone.
int32_t WarpToUTM(TRaster& raster, OGRSpatialReferenceH srs, const TGeoTransform& gt, const std::string& name)
{
    TGDALErrorScope errors;
    GDALDatasetH source = raster.Source.get();
    const double cols = GDALGetRasterXSize(source);
    const double rows = GDALGetRasterYSize(source);
    double x = gt[0] + gt[1] * cols / 2.0;
    double y = gt[3] + gt[5] * rows / 2.0;

    // No place on Earth lies farther than this from a projection's origin; transforming such a
    // point can take GDAL minutes (it wraps longitudes a turn at a time).
    constexpr double FarthestMetres = 1e8;
    const double metresPerUnit = OSRGetLinearUnits(srs, nullptr);
    if (!(std::fabs(x * metresPerUnit) <= FarthestMetres && std::fabs(y * metresPerUnit) <= FarthestMetres))
        throw EKorvelaError("Cannot place " + name + ": its centre (" + FormatNumber(x) + ", " + FormatNumber(y) +
                            ") lies farther from the origin of " + NameOf(srs) + " than anywhere on Earth");
    TSpatialRef from(OSRClone(srs));
    TSpatialRef geographic(OSRCloneGeogCS(srs));
    if (!from || !geographic)
        throw EKorvelaError("Cannot place " + name + ": its coordinate system has no datum" + errors.Detail());
    OSRSetAxisMappingStrategy(from.get(), OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(geographic.get(), OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH toGeographic = OCTNewCoordinateTransformation(from.get(), geographic.get());
    const bool placed =
        toGeographic && OCTTransform(toGeographic, 1, &x, &y, nullptr) && std::isfinite(x) && std::isfinite(y);
    if (toGeographic)
        OCTDestroyCoordinateTransformation(toGeographic);
    if (!placed)
        throw EKorvelaError("Cannot place " + name + ": the centre of the raster has no latitude and longitude in " +
                            NameOf(srs) + errors.Detail());
    const int32_t zone = std::clamp(static_cast<int32_t>(std::floor((x + 180.0) / 6.0)) + 1, 1, 60);
    const bool north = y >= 0.0;

    TSpatialRef utm(OSRNewSpatialReference(nullptr));
    char* wkt = nullptr;
    if (OSRCopyGeogCSFrom(utm.get(), srs) != OGRERR_NONE || OSRSetUTM(utm.get(), zone, north) != OGRERR_NONE ||
        OSRExportToWkt(utm.get(), &wkt) != OGRERR_NONE)
        throw EKorvelaError("Cannot build UTM zone " + std::to_string(zone) + " for " + name + errors.Detail());
    const std::string target = wkt;
    CPLFree(wkt);

    // The warped raster is built directly (GDAL's VRT driver, which would read VRT files too,
    // stays unregistered): band 1 only, as Float64, the source's nodata skipped, NaN outside.
    GDALWarpOptions* options = GDALCreateWarpOptions();
    options->nBandCount = 1;
    options->panSrcBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panDstBands = static_cast<int*>(CPLMalloc(sizeof(int)));
    options->panSrcBands[0] = options->panDstBands[0] = 1;
    options->eWorkingDataType = GDT_Float64;
    options->eResampleAlg = GRA_Bilinear;
    int hasNoData = 0;
    const double noData = GDALGetRasterNoDataValue(GDALGetRasterBand(source, 1), &hasNoData);
    if (hasNoData) {
        options->padfSrcNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
        options->padfSrcNoDataReal[0] = noData;
    }
    options->padfDstNoDataReal = static_cast<double*>(CPLMalloc(sizeof(double)));
    options->padfDstNoDataReal[0] = std::numeric_limits<double>::quiet_NaN();
    options->papszWarpOptions = CSLSetNameValue(options->papszWarpOptions, "INIT_DEST", "NO_DATA");
    constexpr double MaxErrorPixels = 0.125; // gdalwarp's own approximation
    raster.Warped.reset(
        GDALAutoCreateWarpedVRTEx(source, nullptr, target.c_str(), GRA_Bilinear, MaxErrorPixels, options, nullptr));
    GDALDestroyWarpOptions(options);
    if (!raster.Warped)
        throw EKorvelaError("Cannot warp " + name + " to UTM zone " + std::to_string(zone) + errors.Detail());
    GDALSetRasterNoDataValue(GDALGetRasterBand(raster.Warped.get(), 1), std::numeric_limits<double>::quiet_NaN());
    return north ? zone : -zone;
}

// How a raw band value becomes a cell.
struct TCellRule {
    bool HasNoData = false;
    double NoData = 0.0;
    double Scale = 1.0;
    double Offset = 0.0;
};

// A raw band value read as a 64-bit float into a cell, under the rule: the same cells the typed
// reading of whole rasters gives.
class TCellMap {
public:
    TCellMap(const TCellRule& rule, GDALDataType type) : Rule_(rule), NoData_(rule.NoData)
    {
        if (type == GDT_Float32)
            NoData_ = static_cast<double>(static_cast<float>(NoData_)); // compared as the band stores it
    }

    int32_t operator()(double raw) const
    {
        if (std::isnan(raw) || (Rule_.HasNoData && raw == NoData_))
            return VoidValue;
        const double value = RoundHalfEven(raw * Rule_.Scale + Rule_.Offset);
        if (!(value > -2147483648.0 && value <= 2147483647.0))
            return VoidValue;
        return static_cast<int32_t>(value);
    }

private:
    TCellRule Rule_;
    double NoData_;
};

// Valid cells' range, kept while the cells are written.
struct TRange {
    int32_t Min = std::numeric_limits<int32_t>::max();
    int32_t Max = std::numeric_limits<int32_t>::min();
    bool Any() const { return Min <= Max; }
};

// Where raster pixel (x, line) lands in the grid.
struct TOrientation {
    bool NorthUp = true;  // raster line 0 is the northernmost
    bool Eastward = true; // raster column 0 is the westernmost
};

// Writes `lines` raster lines starting at raster line `firstLine` from a row-major buffer into
// the grid, mapping each raw value with `map` (which returns VoidValue for a void cell). The
// lines are taken a tile of TileColumns columns at a time: first the tile's part of each line is
// mapped into `tile` (contiguous, so the mapping and the range vectorise), then each of its
// columns is written to the grid as one run, four by four through registers.
template <typename TRaw, typename TMap>
void StoreLines(const TRaw* buffer, int32_t firstLine, int32_t lines, TOrientation orientation, TDEMArray& dem,
                TRange& range, std::vector<int32_t>& tile, TMap map)
{
    const int32_t cols = dem.Cols();
    const int32_t rows = dem.Rows();
    const size_t stride = static_cast<size_t>(cols);
    tile.resize(static_cast<size_t>(lines) * TileColumns);
    int32_t low = range.Min;
    int32_t high = range.Max;
    for (int32_t x0 = 0; x0 < cols; x0 += TileColumns) {
        const int32_t width = std::min(cols - x0, TileColumns);
        for (int32_t i = 0; i < lines; ++i) {
            const TRaw* raw = buffer + static_cast<size_t>(i) * stride + static_cast<size_t>(x0);
            int32_t* mapped = tile.data() + static_cast<size_t>(i) * TileColumns;
            for (int32_t k = 0; k < width; ++k) {
                const int32_t cell = map(raw[k]);
                mapped[k] = cell;
                const bool valid = cell != VoidValue;
                low = std::min(low, valid ? cell : low);
                high = std::max(high, valid ? cell : high);
            }
        }
        std::array<int32_t*, TileColumns> columns;
        for (int32_t k = 0; k < width; ++k)
            columns[size_t(k)] = dem.Column(orientation.Eastward ? x0 + k : cols - 1 - x0 - k);
        // Raster lines run north to south in a north-up file, while columns run south to north.
        if (orientation.NorthUp)
            TileToColumns(tile.data(), TileColumns, lines, width, columns.data(), rows - firstLine - 1, true);
        else
            TileToColumns(tile.data(), TileColumns, lines, width, columns.data(), firstLine, false);
    }
    range.Min = low;
    range.Max = high;
}

// The buffer type raster lines are read in: the band's own for whole numbers that fit a cell
// unchanged (no conversion pass), else 64-bit floats.
template <typename TRaw> GDALDataType BufferTypeOf();
template <> GDALDataType BufferTypeOf<uint8_t>()
{
    return GDT_Byte;
}
template <> GDALDataType BufferTypeOf<int16_t>()
{
    return GDT_Int16;
}
template <> GDALDataType BufferTypeOf<uint16_t>()
{
    return GDT_UInt16;
}
template <> GDALDataType BufferTypeOf<int32_t>()
{
    return GDT_Int32;
}
template <> GDALDataType BufferTypeOf<double>()
{
    return GDT_Float64;
}

// Where a box of cells starts in the file's own pixels and lines (a file may store its lines
// south to north, or its pixels east to west).
struct TFileOrigin {
    int32_t X = 0;
    int32_t Y = 0;
};

// Reads band 1's cells from `origin` on into the grid (already sized to them) chunk by chunk, as TRaw.
template <typename TRaw, typename TMap>
TRange ReadLines(GDALRasterBandH band, TFileOrigin origin, TOrientation orientation, TDEMArray& dem,
                 const std::string& name, const TProgressProc& progress, TMap map)
{
    TGDALErrorScope errors;
    const int32_t cols = dem.Cols();
    const int32_t rows = dem.Rows();
    int blockX = 0, blockY = 0;
    GDALGetBlockSize(band, &blockX, &blockY);
    const size_t lineBytes = static_cast<size_t>(cols) * sizeof(TRaw);
    int64_t chunk = static_cast<int64_t>(std::max<size_t>(1, ChunkBytes / lineBytes));
    if (blockY > 0 && static_cast<uint64_t>(blockY) * lineBytes <= 4 * ChunkBytes)
        chunk = std::max<int64_t>(blockY, chunk - chunk % blockY); // whole blocks: each is decoded once
    const int32_t chunkLines = static_cast<int32_t>(std::min<int64_t>(chunk, rows));
    const uint64_t bufferBytes = static_cast<uint64_t>(lineBytes) * static_cast<uint64_t>(chunkLines);
    if (2 * bufferBytes > AvailableMemoryBytes())
        throw EKorvelaError(name + " has lines of " + std::to_string(cols) +
                            " cells, more than the available memory can buffer");

    // Two buffers: while one chunk is written into the grid on a second thread, GDAL reads the
    // next into the other, so the mapping hides behind the reading. GDAL is only called from
    // this thread; the stores run one after the other, so the range needs no lock.
    std::array<std::vector<TRaw>, 2> buffers;
    for (std::vector<TRaw>& buffer : buffers)
        buffer.resize(static_cast<size_t>(cols) * static_cast<size_t>(chunkLines));
    TRange range;
    std::vector<int32_t> tile;
    std::future<void> storing; // declared after what it uses: its destruction waits for the store
    size_t current = 0;
    for (int32_t line = 0; line < rows; line += chunkLines) {
        const int32_t lines = std::min(chunkLines, rows - line);
        TRaw* buffer = buffers[current].data();
        if (GDALRasterIO(band, GF_Read, origin.X, origin.Y + line, cols, lines, buffer, cols, lines,
                         BufferTypeOf<TRaw>(), 0, 0) != CE_None)
            throw EKorvelaError("Cannot read the cells of " + name + " from line " + std::to_string(origin.Y + line) +
                                errors.Detail());
        // Blocks of finished block rows are dropped from GDAL's cache at once, so that their
        // memory serves the next chunk's blocks instead of fresh pages.
        if (blockY > 0 && (origin.Y + line + lines) % blockY == 0)
            GDALFlushRasterCache(band);
        if (storing.valid())
            storing.get();
        storing = std::async(std::launch::async, [=, &dem, &range, &tile] {
            StoreLines(buffer, line, lines, orientation, dem, range, tile, map);
        });
        current ^= 1;
        if (progress)
            progress(static_cast<int>(int64_t{line + lines} * 100 / rows));
    }
    if (storing.valid())
        storing.get();
    return range;
}

// Reads band 1 of `dataset` from `origin` on into the grid (already sized to the cells wanted).
TRange ReadCells(GDALDatasetH dataset, const TCellRule& rule, TFileOrigin origin, TOrientation orientation,
                 TDEMArray& dem, const std::string& name, const TProgressProc& progress)
{
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    const GDALDataType type = GDALGetRasterDataType(band);
    const bool plain = rule.Scale == 1.0 && rule.Offset == 0.0;

    // A nodata value that no cell of the type can take never matches.
    int32_t wholeNoData = VoidValue;
    if (rule.HasNoData && rule.NoData == std::trunc(rule.NoData) && rule.NoData >= -2147483648.0 &&
        rule.NoData <= 2147483647.0)
        wholeNoData = static_cast<int32_t>(rule.NoData);
    const auto wholeCell = [wholeNoData](auto raw) {
        const int32_t value = raw;
        return value == wholeNoData ? VoidValue : value;
    };
    if (plain && type == GDT_Byte)
        return ReadLines<uint8_t>(band, origin, orientation, dem, name, progress, wholeCell);
    if (plain && type == GDT_Int16)
        return ReadLines<int16_t>(band, origin, orientation, dem, name, progress, wholeCell);
    if (plain && type == GDT_UInt16)
        return ReadLines<uint16_t>(band, origin, orientation, dem, name, progress, wholeCell);
    if (plain && type == GDT_Int32)
        return ReadLines<int32_t>(band, origin, orientation, dem, name, progress, wholeCell);

    double noData = rule.NoData;
    if (type == GDT_Float32)
        noData = static_cast<double>(static_cast<float>(noData)); // compared as the band stores it
    const auto realCell = [&rule, noData](double raw) {
        if (std::isnan(raw) || (rule.HasNoData && raw == noData))
            return VoidValue;
        const double value = RoundHalfEven(raw * rule.Scale + rule.Offset);
        if (!(value > -2147483648.0 && value <= 2147483647.0))
            return VoidValue;
        return static_cast<int32_t>(value);
    };
    return ReadLines<double>(band, origin, orientation, dem, name, progress, realCell);
}

void AddDefect(TDEMInfo& info, const std::string& line)
{
    info.ErrorText += line + "\r\n";
    ++info.ErrorCount;
}

} // namespace

TUnitCode ElevationUnitOf(const std::string& bandUnit)
{
    for (const char* feet : {"ft", "foot", "feet", "US survey foot"})
        if (SameTextIgnoringCase(bandUnit, feet))
            return ucFeet;
    return ucMeters;
}

namespace {

// A raster opened for reading: its header read, no cell yet.
struct TOpenedRaster {
    std::string Name;
    uint64_t Bytes = 0;
    TRaster Raster;
    TDEMInfo Info;
    TCellRule Rule;
    TOrientation Orientation;
    int32_t Cols = 0;
    int32_t Rows = 0;
};

// Opens `fileName` and reads its header; refuses what no grid can hold whatever is read of it
// (no band, blocks larger than its bytes, an unplaceable geotransform, a size beyond 32 bits).
TOpenedRaster OpenHeader(const std::filesystem::path& fileName)
{
    EnsureGDALDrivers();
    TOpenedRaster opened;
    const std::string name = opened.Name = fileName.string();
    TGDALInput input = GDALInputFor(fileName);
    opened.Bytes = input.Bytes;
    TRaster& raster = opened.Raster;
    raster.Source = OpenRaster(fileName, input);
    GDALDatasetH source = raster.Source.get();
    if (GDALGetRasterCount(source) < 1)
        throw EKorvelaError(name + " holds no raster band");
    GDALRasterBandH sourceBand = GDALGetRasterBand(source, 1);
    CheckBlocksAgainstBytes(source, input.Bytes, name);

    TDEMInfo& info = opened.Info;
    info.MapName = fileName.stem().string().substr(0, 144);
    info.PatternCode = 1;
    info.PolySides = 4;
    info.SourceFormat = dfGDAL;
    info.DataID = GDALGetDriverShortName(GDALGetDatasetDriver(source));
    info.CreationDate = "?";

    // The geotransform, or for a raster without one, 1-metre cells with the south-west corner at 0, 0.
    TGeoTransform gt{};
    const bool hasGeoTransform = GDALGetGeoTransform(source, gt.data()) == CE_None;
    if (!hasGeoTransform)
        gt = {0.0, 1.0, 0.0, static_cast<double>(GDALGetRasterYSize(source)), 0.0, -1.0};
    CheckGeoTransform(gt, name);

    OGRSpatialReferenceH srs = GDALGetSpatialRef(source); // null without a CRS
    double groundPerUnit = 1.0; // ground units (arc-seconds or metres) per unit of the geotransform
    if (!hasGeoTransform || !srs) {
        info.GroundRef = 1;
        info.Zone = 0;
        info.GroundUnits = ucMeters;
        AddDefect(info, hasGeoTransform ? "Position Unknown: no coordinate reference system; cells taken as metres"
                                        : "Position Unknown: no georeferencing; cells taken as 1 metre squares");
    } else if (OSRIsGeographic(srs)) {
        info.GroundRef = 0;
        info.GroundUnits = ucArcSeconds;
        info.HorizDatum = DatumCodeOf(srs);
        // Arc-seconds become metres on this ellipsoid.
        OGRErr axisError = OGRERR_NONE;
        OGRErr flatteningError = OGRERR_NONE;
        const double axis = OSRGetSemiMajor(srs, &axisError);
        const double inverseFlattening = OSRGetInvFlattening(srs, &flatteningError);
        if (axisError == OGRERR_NONE && flatteningError == OGRERR_NONE) {
            info.EllipsoidAxis = axis;
            info.EllipsoidInverseFlattening = inverseFlattening;
        }
        groundPerUnit = OSRGetAngularUnits(srs, nullptr) * 180.0 / std::numbers::pi * ArcSecondsPerDegree;
    } else {
        int north = 1;
        const int zone = OSRIsProjected(srs) ? OSRGetUTMZone(srs, &north) : 0;
        info.GroundRef = 1;
        info.GroundUnits = ucMeters;
        info.HorizDatum = DatumCodeOf(srs);
        if (zone != 0 && OSRGetLinearUnits(srs, nullptr) == 1.0) {
            info.Zone = north ? zone : -zone;
        } else if (OSRIsProjected(srs)) {
            info.Zone = WarpToUTM(raster, srs, gt, name);
            if (GDALGetGeoTransform(raster.Warped.get(), gt.data()) != CE_None)
                throw EKorvelaError("Cannot warp " + name + " to UTM: the result has no geotransform");
            CheckGeoTransform(gt, name);
            AddDefect(info, "Warped: from " + NameOf(srs) + " to UTM zone " + std::to_string(std::abs(info.Zone)) +
                                (info.Zone > 0 ? " north" : " south") + " (bilinear)");
        } else {
            info.Zone = 0;
            AddDefect(info, "Position Unknown: " + NameOf(srs) + " is no map projection; cells taken as metres");
        }
    }
    info.IsUTM = info.GroundRef == 1;

    GDALDatasetH read = raster.Read();
    const int64_t cols = GDALGetRasterXSize(read);
    const int64_t rows = GDALGetRasterYSize(read);
    if (cols <= 0 || rows <= 0)
        throw EKorvelaError(name + " has no cells: " + std::to_string(cols) + " columns by " + std::to_string(rows) +
                            " rows");
    if (cols > std::numeric_limits<int32_t>::max() || rows > std::numeric_limits<int32_t>::max())
        throw EKorvelaError(name + " is too large: " + std::to_string(cols) + " columns by " + std::to_string(rows) +
                            " rows");
    info.ProfileRows = static_cast<int32_t>(rows);
    info.ProfileCols = static_cast<int32_t>(cols);

    // Corners: the outer edges of the cells, in ground units.
    const double west = std::min(gt[0], gt[0] + gt[1] * static_cast<double>(cols)) * groundPerUnit;
    const double east = std::max(gt[0], gt[0] + gt[1] * static_cast<double>(cols)) * groundPerUnit;
    const double north = std::max(gt[3], gt[3] + gt[5] * static_cast<double>(rows)) * groundPerUnit;
    const double south = std::min(gt[3], gt[3] + gt[5] * static_cast<double>(rows)) * groundPerUnit;
    info.Corners[cnSW] = {west, south};
    info.Corners[cnNW] = {west, north};
    info.Corners[cnNE] = {east, north};
    info.Corners[cnSE] = {east, south};
    info.Resolution = {std::fabs(gt[1]) * groundPerUnit, std::fabs(gt[5]) * groundPerUnit, 1.0};
    info.OriginEast = gt[0] * groundPerUnit;
    info.OriginNorth = gt[3] * groundPerUnit;

    const char* unit = GDALGetRasterUnitType(sourceBand);
    info.ElevUnits = ElevationUnitOf(unit ? unit : "");

    TCellRule& rule = opened.Rule;
    int hasScale = 0, hasOffset = 0;
    const double scale = GDALGetRasterScale(sourceBand, &hasScale);
    const double offset = GDALGetRasterOffset(sourceBand, &hasOffset);
    rule.Scale = hasScale && std::isfinite(scale) ? scale : 1.0;
    rule.Offset = hasOffset && std::isfinite(offset) ? offset : 0.0;
    int hasNoData = 0;
    rule.NoData = GDALGetRasterNoDataValue(GDALGetRasterBand(read, 1), &hasNoData);
    rule.HasNoData = hasNoData != 0;

    opened.Orientation.NorthUp = gt[5] < 0.0;
    opened.Orientation.Eastward = gt[1] > 0.0;
    opened.Cols = static_cast<int32_t>(cols);
    opened.Rows = static_cast<int32_t>(rows);
    return opened;
}

void SetRange(TDEMInfo& info, const TRange& range)
{
    info.DataMin = range.Any() ? range.Min : 0;
    info.DataMax = range.Any() ? range.Max : 0;
    info.MinElevation = info.DataMin;
    info.MaxElevation = info.DataMax;
}

// Refuses a whole grid of the raster that its file's bytes cannot justify or memory cannot hold.
void CheckWholeGrid(const TOpenedRaster& opened)
{
    CheckCellsAgainstBytes(opened.Cols, opened.Rows, opened.Bytes, opened.Name);
    CheckGridSize(opened.Cols, opened.Rows, opened.Name);
}

// Cells of a window read at once (as 64-bit floats): a strip of the window at a time.
constexpr int64_t WindowStripCells = int64_t{1} << 19;

// A raster read a window at a time; GDAL samples a decimated window nearest-neighbour, from the
// file's overviews where it has them.
class TGDALRasterSource final : public TRasterSource {
public:
    explicit TGDALRasterSource(TOpenedRaster opened) : Opened_(std::move(opened)) {}

    const TDEMInfo& Header() const override { return Opened_.Info; }
    int32_t Cols() const override { return Opened_.Cols; }
    int32_t Rows() const override { return Opened_.Rows; }

    void Read(const TRasterWindow& window, TDEMArray& dem, const TProgressProc& progress) override
    {
        const TCellBox& box = window.Box;
        if (box.C0 < 0 || box.R0 < 0 || box.C1 > Opened_.Cols || box.R1 > Opened_.Rows || window.Cols <= 0 ||
            window.Rows <= 0 || box.Width() <= 0 || box.Height() <= 0)
            throw EKorvelaError(Opened_.Name + ": the box of cells lies outside the raster's " +
                                std::to_string(Opened_.Cols) + " x " + std::to_string(Opened_.Rows) + " cells");
        CheckGridSize(window.Cols, window.Rows, Opened_.Name);
        dem.SetSize(window.Cols, window.Rows, ForOverwrite); // every cell is read
        // A box at full resolution is read as a whole grid is, in the band's own type and in
        // chunks stored on a second thread; a decimated one is sampled strip by strip.
        const bool fullResolution = window.Cols == box.Width() && window.Rows == box.Height();
        const TRange range = fullResolution ? ReadCells(Opened_.Raster.Read(), Opened_.Rule, FileOriginOf(box),
                                                        Opened_.Orientation, dem, Opened_.Name, progress)
                                            : ReadWindow(window, dem, progress);
        dem.Info = WindowInfo(Opened_.Info, Opened_.Cols, Opened_.Rows, window);
        SetRange(dem.Info, range);
    }

    std::pair<int32_t, int32_t> Range(const TProgressProc& progress) override
    {
        if (!RangeKnown_) {
            // Strips of whole rows at full resolution; whole-number bands that need no scale are
            // scanned as 32-bit integers, which is what their cells are.
            GDALRasterBandH band = GDALGetRasterBand(Opened_.Raster.Read(), 1);
            const GDALDataType type = GDALGetRasterDataType(band);
            const TCellRule& rule = Opened_.Rule;
            const bool plain = rule.Scale == 1.0 && rule.Offset == 0.0 &&
                               (type == GDT_Byte || type == GDT_Int16 || type == GDT_UInt16 || type == GDT_Int32);
            const TRasterWindow whole{Whole(), Opened_.Cols, Opened_.Rows, 1};
            TRange range;
            int32_t low = range.Min;
            int32_t high = range.Max;
            const auto take = [&](int32_t cell) {
                const bool valid = cell != VoidValue;
                low = std::min(low, valid ? cell : low);
                high = std::max(high, valid ? cell : high);
            };
            if (plain) {
                // A nodata value no whole number matches never matches.
                const bool wholeNoData = rule.HasNoData && rule.NoData == std::trunc(rule.NoData) &&
                                         rule.NoData >= -2147483648.0 && rule.NoData <= 2147483647.0;
                const int32_t noData = wholeNoData ? static_cast<int32_t>(rule.NoData) : VoidValue;
                const bool skipped = VisitWindow<int32_t>(
                    whole, progress,
                    [&](int32_t, const int32_t* raw) {
                        for (int32_t k = 0; k < whole.Cols; ++k)
                            take(raw[k] == noData ? VoidValue : raw[k]);
                    },
                    true);
                // Unwritten blocks read as the nodata value, or as 0 without one: the range is
                // what reading them would have given, without scanning cells a file of a few
                // bytes can declare by the billion.
                if (skipped && !rule.HasNoData)
                    take(0);
            } else {
                const TCellMap map(rule, type);
                const bool skipped = VisitWindow<double>(
                    whole, progress,
                    [&](int32_t, const double* raw) {
                        for (int32_t k = 0; k < whole.Cols; ++k)
                            take(map(raw[k]));
                    },
                    true);
                if (skipped)
                    take(map(rule.HasNoData ? rule.NoData : 0.0));
            }
            range.Min = low;
            range.Max = high;
            SetRange(Opened_.Info, range);
            RangeKnown_ = true;
        }
        return {Opened_.Info.DataMin, Opened_.Info.DataMax};
    }

private:
    TFileOrigin FileOriginOf(const TCellBox& box) const
    {
        return {Opened_.Orientation.Eastward ? box.C0 : Opened_.Cols - box.C1,
                Opened_.Orientation.NorthUp ? box.R0 : Opened_.Rows - box.R1};
    }

    // Reads `window` a strip of lines at a time and hands each line to `visit` with its row
    // from the north, the cells west to east as TRaw (int32_t or double). With `skipEmpty`, a strip
    // the file holds no data for (a sparse file's unwritten blocks) is not read or visited; the
    // result says whether any was skipped.
    template <typename TRaw, typename TVisit>
    bool VisitWindow(const TRasterWindow& window, const TProgressProc& progress, TVisit visit,
                     bool skipEmpty = false) const
    {
        bool skipped = false;
        TGDALErrorScope errors;
        GDALRasterBandH band = GDALGetRasterBand(Opened_.Raster.Read(), 1);
        const TOrientation orientation = Opened_.Orientation;
        const TCellBox& box = window.Box;
        // The box in the file's own pixels and lines.
        const auto [fileX, fileY] = FileOriginOf(box);
        const double yRatio = window.CellsPerRow();
        const int32_t stripLines =
            static_cast<int32_t>(std::clamp<int64_t>(WindowStripCells / window.Cols, 1, window.Rows));
        std::vector<TRaw> buffer(static_cast<size_t>(window.Cols) * static_cast<size_t>(stripLines));
        std::vector<TRaw> line(orientation.Eastward ? 0 : static_cast<size_t>(window.Cols));
        for (int32_t first = 0; first < window.Rows; first += stripLines) {
            const int32_t lines = std::min(stripLines, window.Rows - first);
            // The strip's lines of the file, exactly (a decimated strip starts between cells).
            GDALRasterIOExtraArg extra;
            INIT_RASTERIO_EXTRA_ARG(extra);
            extra.eResampleAlg = GRIORA_NearestNeighbour;
            extra.bFloatingPointWindowValidity = TRUE;
            extra.dfXOff = fileX;
            extra.dfXSize = box.Width();
            extra.dfYOff = fileY + first * yRatio;
            extra.dfYSize = lines * yRatio;
            const int yOff = static_cast<int>(std::floor(extra.dfYOff));
            const int yEnd = std::min(static_cast<int>(std::ceil(extra.dfYOff + extra.dfYSize)), fileY + box.Height());
            if (skipEmpty && StripIsEmpty(band, fileX, yOff, box.Width(), std::max(yEnd - yOff, 1))) {
                skipped = true;
                continue;
            }
            if (GDALRasterIOEx(band, GF_Read, fileX, yOff, box.Width(), std::max(yEnd - yOff, 1), buffer.data(),
                               window.Cols, lines, BufferTypeOf<TRaw>(), 0, 0, &extra) != CE_None)
                throw EKorvelaError("Cannot read the cells of " + Opened_.Name + " from line " + std::to_string(yOff) +
                                    errors.Detail());
            for (int32_t i = 0; i < lines; ++i) {
                const TRaw* raw = buffer.data() + static_cast<size_t>(i) * static_cast<size_t>(window.Cols);
                if (!orientation.Eastward) {
                    std::reverse_copy(raw, raw + window.Cols, line.begin());
                    raw = line.data();
                }
                visit(orientation.NorthUp ? first + i : window.Rows - 1 - (first + i), raw);
            }
            if (progress)
                progress(static_cast<int>(int64_t{first + lines} * 100 / window.Rows));
        }
        return skipped;
    }

    static bool StripIsEmpty(GDALRasterBandH band, int x, int y, int width, int height)
    {
        TGDALErrorScope errors;
        const int status = GDALGetDataCoverageStatus(band, x, y, width, height, 0, nullptr);
        return (status & GDAL_DATA_COVERAGE_STATUS_EMPTY) && !(status & GDAL_DATA_COVERAGE_STATUS_DATA) &&
               !(status & GDAL_DATA_COVERAGE_STATUS_UNIMPLEMENTED);
    }

    // Reads `window` into `dem` (sized to it); returns the range of the cells read.
    TRange ReadWindow(const TRasterWindow& window, TDEMArray& dem, const TProgressProc& progress) const
    {
        const TCellMap map(Opened_.Rule, GDALGetRasterDataType(GDALGetRasterBand(Opened_.Raster.Read(), 1)));
        TRange range;
        VisitWindow<double>(window, progress, [&](int32_t fromNorth, const double* raw) {
            const int32_t gridRow = window.Rows - 1 - fromNorth; // grids keep their rows from the south
            for (int32_t k = 0; k < window.Cols; ++k) {
                const int32_t cell = map(raw[k]);
                dem.SetValue(k, gridRow, cell);
                if (cell != VoidValue) {
                    range.Min = std::min(range.Min, cell);
                    range.Max = std::max(range.Max, cell);
                }
            }
        });
        return range;
    }

    TOpenedRaster Opened_;
    bool RangeKnown_ = false;
};

} // namespace

std::unique_ptr<TRasterSource> OpenGDALRaster(const std::filesystem::path& fileName)
{
    TOpenedRaster opened = OpenHeader(fileName);
    GDALDatasetH source = opened.Raster.Source.get();
    CheckCoveredCellsAgainstBytes(source, GDALGetRasterXSize(source), GDALGetRasterYSize(source), opened.Bytes,
                                  opened.Name);
    // Every cell of a warped view is computed when read, whether or not the file holds data there:
    // its cells are bounded by the file's bytes as a whole grid's are.
    if (opened.Raster.Warped)
        CheckCellsAgainstBytes(opened.Cols, opened.Rows, opened.Bytes, opened.Name);
    return std::make_unique<TGDALRasterSource>(std::move(opened));
}

void LoadGDALFile(const std::filesystem::path& fileName, TDEMArray& dem, const TProgressProc& progress)
{
    TOpenedRaster opened = OpenHeader(fileName);
    CheckWholeGrid(opened);
    dem.SetSize(opened.Cols, opened.Rows, ForOverwrite); // every cell is read
    dem.Info = opened.Info;
    SetRange(dem.Info,
             ReadCells(opened.Raster.Read(), opened.Rule, {}, opened.Orientation, dem, opened.Name, progress));
}

} // namespace kv
