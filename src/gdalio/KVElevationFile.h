#pragma once
// Opening an elevation file, whatever its format: the one door the window, the recent files, the
// command-line tool and the tests use. The file is opened once (only regular files: a folder,
// pipe or device is refused here, before any reader sees it); its first bytes and then its name
// choose the reader (ChooseElevationReader), which gets the bytes or the path once.

#include "dem/DEMLib.h"
#include "gdalio/GDALReader.h"

#include <filesystem>
#include <span>

namespace kv {

// True for names ending in ".dem" in any case.
bool IsUSGSFileName(const std::filesystem::path& fileName);

enum TElevationReader : uint8_t {
    erSDTS,      // the SDTS transfer reader (which refuses modules other than the cell module)
    erUSGS,      // the USGS DEM reader
    erGDAL,      // band 1 through GDAL's allowed drivers (LoadGDALFile)
    erGDALOrUSGS // GDAL; when no allowed driver takes it, the USGS reader's complaint
};

// The reader for a file whose first bytes are `head` (at least the first 16 KB, or the whole
// file when it is shorter) and whose name is `fileName`:
//  - an ISO 8211 leader, or a ".ddf" name (any case): SDTS;
//  - a ".dem" name starting with a USGS record A whose fields all read: USGS. A USGS file whose
//    record A reads but whose later records are broken reports the USGS reader's error: it is
//    not handed to GDAL;
//  - any other ".dem" name (a GeoTIFF, an ASCII grid): GDAL, and when GDAL reads no raster in
//    it, the USGS reader's complaint about its header, unless its first bytes show another
//    kind of file (a VRT, an archive, a picture), which the refusal then names;
//  - every other file: GDAL. Record A is plain text other files may start like, so USGS
//    content under another name is not taken for a DEM (GDAL's USGS driver is not allowed).
TElevationReader ChooseElevationReader(std::span<const char> head, const std::filesystem::path& fileName);

// The bytes ChooseElevationReader needs to see.
inline constexpr size_t ElevationHeadBytes = 16384;

// `fileName` opened with the reader chosen above, for reading a window at a time: a GDAL raster
// has only its header read (OpenGDALRaster); the data layer's own readers' files, which are
// small, are loaded whole (GridRasterSource). Throws as LoadElevationFile.
std::unique_ptr<TRasterSource> OpenElevationRaster(const std::filesystem::path& fileName);

// Refills `dem` from `fileName` with the reader chosen above. Throws EKorvelaError (or
// std::bad_alloc) when the load fails; the grid then stays valid but may be partly refilled.
void LoadElevationFile(const std::filesystem::path& fileName, TDEMArray& dem, const TProgressProc& progress = {});

} // namespace kv
