// The GDAL module of the command-line tool (see CLIModules.h).

#include "cli/CLIModules.h"
#include "gdalio/GDALReader.h"
#include "gdalio/GeoTIFFWriter.h"

extern "C" __attribute__((visibility("default"))) const void* KorvelaCLIGDALModule()
{
    static const kv::cli::TGDALModule module{&kv::LoadGDALFile, &kv::OpenGDALRaster, &kv::SaveGeoTIFFFile};
    return &module;
}
