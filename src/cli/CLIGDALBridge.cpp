// GDAL's reader and writer for the tool, from the GDAL module (see CLIModules.h).

#include "cli/CLIModules.h"
#include "gdalio/GDALReader.h"
#include "gdalio/GeoPicture.h"
#include "gdalio/GeoTIFFWriter.h"
#include "gdalio/GridPlacement.h"

namespace kv {

namespace {

// Loads the GDAL module on its first use. A function-local static is initialised only once, even
// across threads, and every forwarder below goes through it.
const cli::TGDALModule& GDAL()
{
    // The module's entry returns an untyped pointer, which is cast back to the table of function
    // pointers it points to.
    static const auto* const module =
        static_cast<const cli::TGDALModule*>(cli::LoadModule(cli::GDALModuleFile, cli::GDALModuleEntry));
    return *module;
}

} // namespace

// Each function here keeps its kv signature and simply calls the same-named entry in the module's
// table.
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

std::vector<TCellPoint> CellPointsOfWGS84(const TDEMArray& dem, std::span<const TGeoPoint> points)
{
    return GDAL().CellPointsOfWGS84(dem, points);
}

std::optional<TPictureGeoreference> PictureGeoreference(const std::filesystem::path& picture, std::string* note)
{
    return GDAL().PictureGeoreference(picture, note);
}

TBitmap WarpPictureOntoCells(const std::filesystem::path& picture, const TDEMArray& dem, const TCellWindow& cells,
                             int32_t width, int32_t height, TColor fill)
{
    return GDAL().WarpPictureOntoCells(picture, dem, cells, width, height, fill);
}

} // namespace kv
