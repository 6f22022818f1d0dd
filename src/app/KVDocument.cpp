/*
 * Implements the document's settings, recent files, open state and selection mapping. An open goes
 * through BeginOpen, then either FinishOpen or FailOpen; the DEMLoaded_ and Opening_ flags these
 * set are what State reports to the pages. Plot options are kept apart from the settings;
 * SetPlotOptions copies their modes and contrast into the settings that SaveUserDefaults writes.
 * SelectedRasterCells turns the map's selection box into raster cells through MapWindow, which
 * FinishOpen sets.
 */
#include "app/KVDocument.h"

#include "platform/KVError.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <system_error>

namespace kv {

std::string MainCaption(const std::string& fileName)
{
    return FileNameOf(fileName) + " - " + ApplicationTitle;
}

TCommandLineKind CommandLineKind(const std::filesystem::path& fileName)
{
    // The extension includes its dot, and only the last one counts: "area.TIF" matches ".tif",
    // "x.tar.gz" gives ".gz", and a name without a dot gives ckNone.
    const std::string extension = fileName.extension().string();
    for (const char* dem : {".dem", ".ddf", ".tif", ".tiff", ".hgt", ".asc"})
        if (SameTextIgnoringCase(extension, dem))
            return ckDEM;
    if (SameTextIgnoringCase(extension, ".txml"))
        return ckTerrainFile;
    if (SameTextIgnoringCase(extension, ".x"))
        return ckXFile;
    return ckNone;
}

TDocument::TDocument(std::filesystem::path settingsFolder) : SettingsFolder_(std::move(settingsFolder))
{
    Recent.INIFile = SettingsFolder_ / RecentFilesName;
}

void TDocument::LoadStartSettings()
{
    // Stored values are laid over a default-built TUserSettings, and the plot options are then
    // derived from the result.
    Settings_ = LoadSettings(SettingsFolder_, TUserSettings{});
    PlotOptions_ = PlotOptionsFromSettings(Settings_);
    Recent.Load();
}

void TDocument::SetPlotOptions(const TPlotOptions& options)
{
    PlotOptions_ = options;
    // Only the modes and contrast reach the settings; other fields, such as the light direction,
    // stay in PlotOptions_ alone.
    Settings_.Colored = options.Colored;
    Settings_.Contoured = options.Contoured;
    Settings_.Shaded = options.Shaded;
    Settings_.Contrast = options.Contrast;
}

void TDocument::SaveUserDefaults() const
{
    std::error_code error;
    // A failure to create the folder is ignored here, so any error shows up when the settings are
    // written.
    std::filesystem::create_directories(SettingsFolder_, error);
    SaveSettings(SettingsFolder_, Settings_);
}

void TDocument::SaveRecent() const
{
    std::error_code error;
    std::filesystem::create_directories(SettingsFolder_, error);
    Recent.Save();
}

void TDocument::BeginOpen(const std::string& fileName)
{
    FileName_ = fileName;
    Caption_ = MainCaption(fileName);
    // The caption and recent-files entry are set before the folder change, so they stay in place
    // even when that change throws.
    Recent.Add(fileName);
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    // A bare name such as "area.dem" has an empty parent, so the working folder is left as it is.
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::current_path(folder, error);
        if (error)
            throw EKorvelaError("Cannot make " + folder.string() + " the working folder: " + error.message() + ".");
    }
    DEMLoaded_ = false;
    Opening_ = true;
}

void TDocument::FinishOpen(TDEMArray&& dem, std::unique_ptr<TRasterSource> raster, const TRasterWindow& window)
{
    CurrentDEM = std::move(dem);
    // The full rectangle and MapWindow are set from the grid's size after the move.
    FullImageRect = TRect{0, 0, CurrentDEM.Cols(), CurrentDEM.Rows()};
    Raster = std::move(raster);
    // Without a raster, the window covers the whole grid at its own size.
    MapWindow =
        Raster ? window
               : TRasterWindow{{0, 0, CurrentDEM.Cols(), CurrentDEM.Rows()}, CurrentDEM.Cols(), CurrentDEM.Rows(), 1};
    Opening_ = false;
    DEMLoaded_ = true;
}

TCellBox TDocument::SelectedRasterCells() const
{
    // A pixel of the map is a cell of the grid read (rows from the north, as the picture's).
    const TRect sel = NormalizedRect(DemSelection);
    const auto clamp = [](int32_t v, int32_t hi) { return std::clamp(v, 0, hi); };
    // Each edge is clamped to the map: on an 800-column map, a right edge of 900 becomes 800 and a
    // left edge of -5 becomes 0.
    const TCellBox pixels{clamp(sel.Left, MapWindow.Cols), clamp(sel.Top, MapWindow.Rows),
                          clamp(sel.Right, MapWindow.Cols), clamp(sel.Bottom, MapWindow.Rows)};
    // A box with no width or height after clamping gives an empty cell box rather than asking the
    // window for cells.
    if (pixels.Width() <= 0 || pixels.Height() <= 0)
        return {};
    return MapWindow.CellsUnder(pixels);
}

void TDocument::FailOpen()
{
    // The raster is dropped but CurrentDEM is kept; with DEMLoaded_ false, the pages treat the
    // document as having no grid.
    Raster.reset();
    Opening_ = false;
    DEMLoaded_ = false;
}

} // namespace kv
