#pragma once
// The command-line tool starts without GDAL and without the viewer (Qt, OpenGL, FFmpeg): loading
// their two hundred libraries and resolving their symbols took longer than most commands' own
// work. Each lives in a module beside the tool, loaded the first time a command needs it:
//   korvela3d-cli-gdal.so    the raster reader, the GeoTIFF writer and the placing of GPS
//                            positions and georeferenced pictures on a grid (GDAL);
//   korvela3d-cli-render.so  the pictures and movies drawn by the viewer.
// The tool's own definitions of those gdalio functions and of the CLIRender.h functions
// forward to the module's. Module and tool come from one build: the tables are not versioned.

#include "cli/CLIRender.h"
#include "dem/DEMLib.h"
#include "gdalio/GDALReader.h"
#include "gdalio/GeoPicture.h"
#include "gdalio/GridPlacement.h"

#include <filesystem>

namespace kv::cli {

struct TGDALModule {
    void (*LoadGDALFile)(const std::filesystem::path&, TDEMArray&, const TProgressProc&);
    std::unique_ptr<TRasterSource> (*OpenGDALRaster)(const std::filesystem::path&);
    void (*SaveGeoTIFFFile)(const TDEMArray&, const std::filesystem::path&, const TProgressProc&);
    std::vector<TCellPoint> (*CellPointsOfWGS84)(const TDEMArray&, std::span<const TGeoPoint>);
    std::optional<TPictureGeoreference> (*PictureGeoreference)(const std::filesystem::path&, std::string*);
    TBitmap (*WarpPictureOntoCells)(const std::filesystem::path&, const TDEMArray&, const TCellWindow&, int32_t,
                                    int32_t, TColor);
};

struct TRenderModule {
    void (*CheckRenderPossible)();
    void (*RenderScene)(const TSceneBuilder&, const std::filesystem::path&, TViewDirection);
    TMovieSize (*RenderTerrainSpin)(const TTerrainSource&, const TTerrainSettings&, const TSpinMovie&,
                                    const TTerrainDressing&);
    TMovieSize (*RenderSceneFileSpin)(const std::filesystem::path&, bool, const TSpinMovie&);
};

// Each module exports one function of this name that returns its table.
inline constexpr const char* GDALModuleFile = "korvela3d-cli-gdal.so";
inline constexpr const char* GDALModuleEntry = "KorvelaCLIGDALModule";
inline constexpr const char* RenderModuleFile = "korvela3d-cli-render.so";
inline constexpr const char* RenderModuleEntry = "KorvelaCLIRenderModule";

// The table of the module `fileName`, loaded on the first call (later calls return the same
// table). The module is looked for in the tool's folder, then where the installation puts it.
// Throws EKorvelaError naming the module and the system's reason when it cannot be loaded.
const void* LoadModule(const char* fileName, const char* entry);

} // namespace kv::cli
