// The GDAL module of the command-line tool (see CLIModules.h).

#include "cli/CLIModules.h"
#include "gdalio/GDALReader.h"
#include "gdalio/GeoPicture.h"
#include "gdalio/GeoTIFFWriter.h"
#include "gdalio/GridPlacement.h"

// The exported C entry point returns one static table of GDAL functions, in TGDALModule's field
// order; the bridge looks it up by name and casts it back.
extern "C" __attribute__((visibility("default"))) const void* KorvelaCLIGDALModule()
{
    static const kv::cli::TGDALModule module{&kv::LoadGDALFile,        &kv::OpenGDALRaster,
                                             &kv::SaveGeoTIFFFile,     &kv::CellPointsOfWGS84,
                                             &kv::PictureGeoreference, &kv::WarpPictureOntoCells};
    return &module;
}
