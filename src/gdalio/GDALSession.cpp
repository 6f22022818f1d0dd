#include "GDALSession.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal_frmts.h>
#include <ogr_srs_api.h>

#include <array>
#include <mutex>

namespace kv {

namespace {

struct TAllowedDriver {
    const char* Name;
    void (*Register)();
};

// The drivers GDAL may open files with: each reads an elevation raster held in the file itself
// and follows no path or URL written inside it. Left out on purpose: VRT (its sources are paths,
// URLs and GDAL's memory driver), MEM, every network driver, derived and subdataset drivers,
// formats whose cells sit in another file than the one named (EHdr .bil/.hdr, ENVI), text
// formats GDAL scans whole before the first cell (XYZ), and GDAL's USGS DEM and SDTS drivers
// (the data layer's own readers read those formats, and a file they refuse is not read
// differently behind their back).
constexpr std::array<TAllowedDriver, 3> AllowedDrivers{{
    // GeoTIFF, cloud-optimised GeoTIFF included: cells, georeferencing and overviews inside the
    // TIFF; GeoTIFF export writes through it too.
    {"GTiff", &GDALRegister_GTiff},
    // SRTM tiles: a bare array of big-endian 16-bit cells, placed by the tile's name. Zipped
    // tiles (which it would read through GDAL's zip file system) are refused before GDAL.
    {"SRTMHGT", &GDALRegister_SRTMHGT},
    // ESRI ASCII grids: a short header and the cells as text; only the .prj of the same name
    // beside it is read (its projection), when the reader hands it over.
    {"AAIGrid", &GDALRegister_AAIGrid},
}};

// Drivers for georeferenced pictures only: registered so that a picture can be opened through
// them, but never in AllowedDrivers, so no elevation file is ever read as a PNG or JPEG. Both read
// the picture held in the file itself; their world files are read by this program, not by GDAL.
constexpr std::array<TAllowedDriver, 2> PictureOnlyDrivers{{
    {"PNG", &GDALRegister_PNG},
    {"JPEG", &GDALRegister_JPEG},
}};

constexpr GIntBig BlockCacheBytes = GIntBig{128} << 20;

// Config options that keep GDAL inside the file it is given.
constexpr std::array<std::pair<const char*, const char*>, 7> ContainedOptions{{
    // No .aux.xml read (georeferencing, statistics, nodata from beside the file) nor written.
    {"GDAL_PAM_ENABLED", "NO"},
    // Georeferencing from the file only: no .tfw/.wld world file, no .tab file.
    {"GDAL_GEOREF_SOURCES", "INTERNAL"},
    // The folder is taken as empty: external .ovr overviews, .msk masks and other sidecars are
    // never found (the reader lists the one sidecar it allows when it opens a file).
    {"GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR"},
    // GDAL's URL file systems open nothing: no file name is the only one allowed.
    {"CPL_VSIL_CURL_ALLOWED_FILENAME", "korvela3d:no-network"},
    {"GDAL_HTTP_MAX_RETRY", "0"},
    {"GDAL_HTTP_TIMEOUT", "1"},
    // PROJ fetches no transformation grids while a raster is warped.
    {"PROJ_NETWORK", "OFF"},
}};

} // namespace

void EnsureGDALDrivers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Outside a TGDALErrorScope GDAL's complaints (which may quote a damaged file) are
        // dropped, never printed raw to the terminal.
        CPLSetErrorHandler(CPLQuietErrorHandler);
        for (const auto& [name, value] : ContainedOptions)
            CPLSetConfigOption(name, value);
        OSRSetPROJEnableNetwork(FALSE);
        // GDAL's block cache would otherwise grow to a twentieth of the machine's memory while a
        // large raster is read through; the reads go strip by strip and need only a few rows of
        // blocks at a time.
        if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr))
            GDALSetCacheMax64(BlockCacheBytes);
        for (const TAllowedDriver& driver : AllowedDrivers)
            if (!GDALGetDriverByName(driver.Name))
                driver.Register();
        for (const TAllowedDriver& driver : PictureOnlyDrivers)
            if (!GDALGetDriverByName(driver.Name))
                driver.Register();
    });
}

const char* const* AllowedDriverNames()
{
    static const auto names = [] {
        std::array<const char*, AllowedDrivers.size() + 1> list{};
        for (size_t i = 0; i < AllowedDrivers.size(); ++i)
            list[i] = AllowedDrivers[i].Name;
        return list;
    }();
    return names.data();
}

const char* const* PictureDriverNames()
{
    static constexpr std::array<const char*, 4> names{"GTiff", "PNG", "JPEG", nullptr};
    return names.data();
}

const char* AllowedFormatsText()
{
    return "GeoTIFF, SRTM .hgt, ESRI ASCII grid";
}

TGDALErrorScope::TGDALErrorScope()
{
    CPLErrorReset();
    CPLPushErrorHandlerEx(&TGDALErrorScope::Handler, this);
}

TGDALErrorScope::~TGDALErrorScope()
{
    CPLPopErrorHandler();
}

std::string TGDALErrorScope::Detail() const
{
    return LastError_.empty() ? std::string() : " (" + LastError_ + ")";
}

void TGDALErrorScope::Handler(CPLErr level, CPLErrorNum, const char* message)
{
    if (level < CE_Failure || message == nullptr)
        return; // warnings are GDAL's own business
    auto* scope = static_cast<TGDALErrorScope*>(CPLGetErrorHandlerUserData());
    if (scope)
        scope->LastError_ = message;
}

} // namespace kv
