#pragma once
// The one document of the program: the current DEM, the working units and plot defaults
// from the settings file, and the recent-files list. Plain C++: the main window shows it,
// tests drive it without a display.

#include "app/KVCommands.h"
#include "dem/DEMLib.h"
#include "dem/RasterWindow.h"
#include "mapview/PlotOptions.h"
#include "platform/KVIni.h"
#include "platform/Rect.h"
#include "platform/Reopen.h"
#include "platform/Units.h"
#include "tracks/GPXReader.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kv {

inline constexpr const char* ApplicationTitle = "Korvela3D";

// "area.dem - Korvela3D" for /maps/area.dem (either separator ends the folder part).
std::string MainCaption(const std::string& fileName);

// How a name given on the command line opens.
enum TCommandLineKind : uint8_t { ckNone, ckDEM, ckTerrainFile, ckXFile };

// By extension, compared without regard to case: .dem and .ddf open as DEMs, and so do the
// rasters "Open Dem File" offers (.tif, .tiff, .hgt, .asc); .txml and .x load into the 3D view,
// anything else is ignored.
TCommandLineKind CommandLineKind(const std::filesystem::path& fileName);

class TDocument {
public:
    // Settings and recent files live in `settingsFolder`; the DEM starts as 5 x 5 zeros.
    explicit TDocument(std::filesystem::path settingsFolder);

    // Start-up: stored settings replace the built-in defaults; the recent-files list is read.
    void LoadStartSettings();
    // "Save User Defaults": writes the units and plot options. Throws EKorvelaError.
    void SaveUserDefaults() const;
    // Shutdown: writes the recent-files list (errors are ignored).
    void SaveRecent() const;

    // The first steps of an open: caption, recent-files entry, working folder, "opening"
    // state. Throws EKorvelaError when the file's folder cannot become the working folder.
    void BeginOpen(const std::string& fileName);
    // The read grid becomes the document. A raster too big for the map comes as its decimated
    // picture (`window` says which cells a grid cell stands for) and the raster itself, kept open
    // for reading boxes of it later; a grid read whole comes alone.
    void FinishOpen(TDEMArray&& dem, std::unique_ptr<TRasterSource> raster = {}, const TRasterWindow& window = {});
    // The read failed: the DEM commands stay off until an open succeeds.
    void FailOpen();

    TDocumentState State() const { return {DEMLoaded_, Opening_}; }
    const std::string& Caption() const { return Caption_; }
    const std::string& FileName() const { return FileName_; }

    TUnits Units() const { return TUnits{Settings_.UseFeet}; }
    void SetUnits(TUnits units) { Settings_.UseFeet = units.UseFeet; }
    const TUserSettings& Settings() const { return Settings_; }

    // The map's plot options; the modes and contrast are what "Save User Defaults" writes.
    const TPlotOptions& PlotOptions() const { return PlotOptions_; }
    TPlotOptions& PlotOptions() { return PlotOptions_; }
    void SetPlotOptions(const TPlotOptions& options);

    const std::filesystem::path& SettingsFolder() const { return SettingsFolder_; }

    TDEMArray CurrentDEM;
    TRecentFiles Recent;
    // The whole map (0, 0, Cols, Rows) once a file is read, and the map's selection box as the
    // user left it, in picture pixels.
    TRect FullImageRect;
    TRect DemSelection;
    // The open raster when the map shows it decimated (else null: CurrentDEM is all of it), and
    // the window the map was read through (the whole grid at full resolution when not decimated).
    std::shared_ptr<TRasterSource> Raster;
    TRasterWindow MapWindow;
    // The GPS tracks added, in WGS84 as read. Opening another DEM keeps them: every page places
    // them on its own grid when it draws, so a track shows wherever the grid shown covers it, as
    // a GIS keeps its vector layers over whichever raster it shows. "Remove GPS Tracks" ends them.
    std::vector<TGPSPath> GPSTracks;

    // The raster's cells (columns from the west, rows from the north, right and bottom exclusive)
    // under the map's selection box: whole blocks of cells where the map is decimated. Empty when
    // the box covers no pixel of the map.
    TCellBox SelectedRasterCells() const;

private:
    std::filesystem::path SettingsFolder_;
    TUserSettings Settings_;
    TPlotOptions PlotOptions_;
    std::string Caption_ = ApplicationTitle;
    std::string FileName_;
    bool DEMLoaded_ = false;
    bool Opening_ = false;
};

} // namespace kv
