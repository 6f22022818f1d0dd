/*
 * Draws an elevation file's map as a PNG picture, the way the program shows it. The settings file
 * supplies the units, plot options, contrast and light, and the command's options then override
 * them. The raster is read only as finely as the picture's pixel budget allows. A colour bar is
 * set over the grid's elevation range in the chosen units, and the image is drawn with it. The PNG
 * is encoded in memory and written only after the output place has been checked, which happens
 * before any reading starts.
 */
#include "cli/CLICommon.h"

#include "gdalio/KVElevationFile.h"
#include "imaging/PNGWriter.h"
#include "mapview/Colorbar.h"
#include "mapview/DEMImage.h"
#include "mapview/MapCoords.h"
#include "mapview/PlotOptions.h"
#include "platform/FileIO.h"
#include "platform/KVIni.h"
#include "platform/SettingsFolder.h"
#include "platform/Units.h"

#include <cstdio>
#include <string>
#include <vector>

namespace kv::cli {

const char* const MapHelp =
    "Usage: korvela3d-cli map FILE OUT.png [--colored] [--shaded] [--contoured]\n"
    "                         [--contrast 0-6] [--light N|S|E|W|NE|NW|SE|SW] [--feet|--meters]\n"
    "\n"
    "Draws the map of FILE as the program shows it, one pixel per cell on a white picture\n"
    "of (columns + 4) x (rows + 4) pixels, and saves it as OUT.png (a palette of its colours\n"
    "when it has at most 256, 8-bit RGB otherwise). A raster of more than 4096 cells in\n"
    "either direction or more than 16 M cells is drawn from a decimated read, one pixel per\n"
    "block of N x N cells (N on stderr).\n"
    "The modes named are drawn and the others not; with none named, the plot options\n"
    "of the settings file (Korvela.ini) apply. The contrast is the settings file's\n"
    "(3 unless it says otherwise) unless --contrast is given; the light comes from the\n"
    "north-west unless --light is given. Colours follow the elevations in the working\n"
    "units of the settings file unless --feet or --meters is given.\n";

namespace {

// Returns the code from 0 to 7 whose LightDirectionName equals the text exactly, so the match is
// case-sensitive ("nw" is refused).
uint8_t ParseLight(const std::string& text)
{
    for (uint8_t code = 0; code < 8; ++code)
        if (text == LightDirectionName(code))
            return code;
    throw EUsageError{"--light takes N, S, E, W, NE, NW, SE or SW, not '" + text + "'"};
}

// Accepts only a single digit from 0 to 6; "06", "10", " 3" and the empty string are all refused.
int32_t ParseContrast(const std::string& text)
{
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '6')
        return text[0] - '0';
    throw EUsageError{"--contrast takes a whole number from 0 to 6, not '" + text + "'"};
}

} // namespace

int RunMap(const TArgs& args)
{
    // The units start from the settings file's UseFeet and are changed only by --feet or --meters.
    const TUserSettings settings = LoadSettings(SettingsFolder());
    TUnits units{settings.UseFeet};
    TPlotOptions options = PlotOptionsFromSettings(settings);
    // Collects the modes given on the command line apart from the settings, so the code can tell
    // "none named" from "some named".
    TPlotModes named;
    // --contrast and --light take a value; every other option is a flag, and its Name decides what
    // it does.
    const TSplitArgs split = SplitArgs(args, {"--contrast", "--light"});
    for (const TOption& option : split.Options) {
        if (option.Name == "--colored")
            named.Colored = true;
        else if (option.Name == "--shaded")
            named.Shaded = true;
        else if (option.Name == "--contoured")
            named.Contoured = true;
        else if (option.Name == "--contrast")
            options.Contrast = ParseContrast(OptionValue(option));
        else if (option.Name == "--light")
            options.LightDirection = ParseLight(OptionValue(option));
        else if (const std::optional<bool> feet = UnitsOption(option))
            units.UseFeet = *feet;
        else
            throw EUsageError{"unknown option '" + option.Name + "'"};
    }
    const std::vector<std::string>& files = split.Operands;
    // Options are parsed first, so an unknown option is reported before a wrong operand count.
    if (files.size() != 2)
        throw EUsageError{"map needs a FILE and an OUT.png"};
    // Once any mode is named, all three replace the settings' modes: --shaded alone turns
    // colouring and contouring off. With none named, the settings' modes stand.
    if (named.Colored || named.Shaded || named.Contoured) {
        options.Colored = named.Colored;
        options.Shaded = named.Shaded;
        options.Contoured = named.Contoured;
    }

    // Checked before the raster is opened, so an unwritable OUT fails before any cells are read.
    CheckWritablePlace(files[1]);
    // Only as many cells as the picture shows one pixel each are read.
    const std::unique_ptr<TRasterSource> raster = OpenElevationRaster(files[0]);
    TDEMArray dem;
    // ReadFitted reads the whole raster into dem but keeps within MapPixelBudget; window.Step is
    // the side of the block of cells that each pixel stands for.
    const TRasterWindow window = raster->ReadFitted(raster->Whole(), MapPixelBudget, dem, TerminalProgress("reading"));
    if (window.Decimated())
        std::fprintf(stderr, "korvela3d-cli: one pixel of the map shows %d x %d cells of the %d x %d raster\n",
                     window.Step, window.Step, raster->Cols(), raster->Rows());
    TColorBar bar; // the map's bar: dc20, 19 even bands over the grid's range
    // The bar's range comes from the grid's own information, converted to the chosen units, so the
    // colours follow feet or meters.
    const TBarRange range = ColorBarRange(dem.Info, units);
    bar.SetRange(range.Top, range.Bottom);
    TDEMImageState state;
    TBitmap bitmap;
    DrawElevationImage(bitmap, dem, options, bar, units, state, 0, pf8bit); // a palette picture when it can be
    // The bitmap is fully encoded to PNG bytes before WriteFileAtomically is called with them.
    WriteFileAtomically(files[1], EncodePNG(bitmap));
    return 0;
}

} // namespace kv::cli
