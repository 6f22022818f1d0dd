// GDAL's reader and writer for the tool, from the GDAL module (see CLIModules.h).

#include "cli/CLIModules.h"
#include "gdalio/GDALReader.h"
#include "gdalio/GeoTIFFWriter.h"

namespace kv {

namespace {

const cli::TGDALModule& GDAL()
{
    static const auto* const module =
        static_cast<const cli::TGDALModule*>(cli::LoadModule(cli::GDALModuleFile, cli::GDALModuleEntry));
    return *module;
}

} // namespace

void LoadGDALFile(const std::filesystem::path& fileName, TDEMArray& dem, const TProgressProc& progress)
{
    GDAL().LoadGDALFile(fileName, dem, progress);
}

std::unique_ptr<TRasterSource> OpenGDALRaster(const std::filesystem::path& fileName)
{
    return GDAL().OpenGDALRaster(fileName);
}

void SaveGeoTIFFFile(const TDEMArray& dem, const std::filesystem::path& fileName, const TProgressProc& progress)
{
    GDAL().SaveGeoTIFFFile(dem, fileName, progress);
}

} // namespace kv
