// Feeds arbitrary bytes through the GDAL path as a user's file: written to a regular file whose
// name the first byte picks (a GeoTIFF, an ASCII grid, an SRTM tile or a zipped one, or a
// ".dem", which reaches GDAL when it holds no USGS header), then opened as the program opens
// elevation files. Only the allowed drivers may read it: the load must fail only with
// EKorvelaError (or run out of memory cleanly), never crash, hang or allocate beyond what the
// file's bytes justify; a loaded grid must describe its cells. The file is then read again a
// window at a time, under the same rules.
#include "gdalio/KVElevationFile.h"
#include "platform/KVError.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

namespace {

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvgdalfuzz.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static constexpr std::array<const char*, 5> Names{"fuzz.tif", "fuzz.asc", "N45E006.hgt", "N45E006.hgt.zip",
                                                      "fuzz.dem"};
    const std::filesystem::path file = Folder() / Names[data[0] % Names.size()];
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    kv::TDEMArray dem;
    try {
        kv::LoadElevationFile(file, dem);
        if (dem.Cols() > 0 && dem.Rows() > 0)
            (void)dem.GetValue(dem.Cols() - 1, dem.Rows() - 1);
    } catch (const kv::EKorvelaError&) {
    } catch (const std::bad_alloc&) {
    }
    // The same file read a window at a time: its range, a decimated read of the whole and a box.
    try {
        const std::unique_ptr<kv::TRasterSource> raster = kv::OpenElevationRaster(file);
        raster->Range();
        const kv::TRasterWindow window = raster->ReadFitted(raster->Whole(), {64, 64 * 64}, dem);
        if (dem.Cols() != window.Cols || dem.Rows() != window.Rows)
            std::abort();
        raster->ReadBox({0, 0, std::min(raster->Cols(), 3), std::min(raster->Rows(), 3)}, dem);
    } catch (const kv::EKorvelaError&) {
    } catch (const std::bad_alloc&) {
    }
    std::filesystem::remove(file);
    return 0;
}
