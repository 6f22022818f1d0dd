#include "gdalio/KVElevationFile.h"

#include "dem/DEMLoader.h"
#include "dem/KVDemReader.h"
#include "platform/FileBytes.h"
#include "platform/FileIO.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <functional>
#include <string>

namespace kv {

bool IsUSGSFileName(const std::filesystem::path& fileName)
{
    return SameTextIgnoringCase(fileName.extension().string(), ".dem");
}

TElevationReader ChooseElevationReader(std::span<const char> head, const std::filesystem::path& fileName)
{
    if (HasISO8211Leader(head) || IsSDTSFileName(fileName))
        return erSDTS;
    if (!IsUSGSFileName(fileName))
        return erGDAL;
    return HasUSGSRecordA(head, nullptr) ? erUSGS : erGDALOrUSGS;
}

namespace {

// Opens `fileName` with the chosen reader: the data layer's own readers load it into `dem`;
// a GDAL file is handed to `viaGDAL` instead.
void OpenThroughTheDoor(const std::filesystem::path& fileName, TDEMArray& dem, const std::function<void()>& viaGDAL)
{
    // Said here for every reader, with the reason (a folder, a pipe): none of them is waited on.
    RefuseIrregularFile(fileName);
    // Mapped, not read: a large raster costs nothing here; GDAL reads its cells by the path.
    const TFileBytes file(fileName);
    const std::span<const char> bytes = file.Bytes();
    const std::string shownName = fileName.filename().string(); // how the USGS reader names the file
    switch (ChooseElevationReader(bytes.first(std::min(bytes.size(), ElevationHeadBytes)), fileName)) {
    case erSDTS:
        LoadSDTSTransfer(fileName, dem);
        return;
    case erUSGS:
        LoadDEMStream(bytes, dem, shownName);
        return;
    case erGDAL:
        viaGDAL();
        return;
    case erGDALOrUSGS:
        break;
    }
    try {
        viaGDAL();
    } catch (const EForeignFileError&) {
        throw; // a VRT, an archive or a picture: saying so helps more than the USGS header's complaint
    } catch (const EGDALOpenError&) {
        // Neither reader takes it: the USGS reader says what is wrong with its header.
        try {
            LoadDEMStream(bytes, dem, shownName);
        } catch (const EKorvelaError& error) {
            throw EKorvelaError(std::string(error.what()) + "; GDAL reads no raster in it either");
        }
        throw;
    }
}

} // namespace

void LoadElevationFile(const std::filesystem::path& fileName, TDEMArray& dem, const TProgressProc& progress)
{
    OpenThroughTheDoor(fileName, dem, [&] { LoadGDALFile(fileName, dem, progress); });
}

std::unique_ptr<TRasterSource> OpenElevationRaster(const std::filesystem::path& fileName)
{
    std::unique_ptr<TRasterSource> raster;
    TDEMArray dem;
    OpenThroughTheDoor(fileName, dem, [&] { raster = OpenGDALRaster(fileName); });
    return raster ? std::move(raster) : GridRasterSource(std::move(dem));
}

} // namespace kv
