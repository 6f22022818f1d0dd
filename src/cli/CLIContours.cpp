/*
 * Runs the contours command: it turns the options into a box, an optional interval and zoom, and
 * two drawing flags, then reads the elevation file while a worker thread builds the topo editor's
 * document. The document is reset with the file's header and units before LoadSelection copies the
 * box's cells into it, so the reset must come first. Spacing, interval and flags are then set on
 * the document, a colour bar is ranged from the file's header, and DrawTopo's picture is encoded
 * as PNG and written to the output in one step.
 */
#include "cli/CLICommon.h"

#include "gdalio/KVElevationFile.h"
#include "imaging/PNGWriter.h"
#include "mapview/Colorbar.h"
#include "mapview/MapCoords.h"
#include "mapview/TopoContours.h"
#include "mapview/TopoGrid.h"
#include "platform/FileIO.h"
#include "platform/KVIni.h"
#include "platform/SettingsFolder.h"
#include "platform/Units.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <string>

namespace kv::cli {

const char* const ContoursHelp =
    "Usage: korvela3d-cli contours FILE OUT.png --box L,T,R,B [--interval M] [--zoom S]\n"
    "                              [--marks] [--no-color] [--feet|--meters]\n"
    "\n"
    "Copies the box L,T,R,B of FILE's map (map pixels, as the map page's selection box\n"
    "gives them to \"Edit\") into the topo editor and saves the editor's picture as OUT.png:\n"
    "contour lines on black, S pixels per cell (\"Zoom/Spacing\", 1 to 500; by default the\n"
    "spacing that fits the grid into 569 x 329 pixels), every M units of elevation (working\n"
    "units, 0.1 to 1000; by default the interval the editor chooses: a fifteenth of the\n"
    "file's elevation range, rounded up to 10 m). Lines are coloured by elevation unless\n"
    "--no-color draws them all in white; --marks marks the grid points in blue. A box\n"
    "beyond 1500 columns or rows keeps its north-west 1500 x 1500 cells. The working units\n"
    "come from the settings file (Korvela.ini) unless --feet or --meters is given.\n";

namespace {

// A number within [low, high]; `range` names the range for the message.
double ParseNumber(const std::string& name, const std::string& text, double low, double high, const char* range)
{
    // Parses the whole text as a double and accepts it only inside [low, high].
    double value = 0.0;
    // For example "12.5" gives 12.5, while "12.5x" fails because ptr stops at the 'x' instead of
    // reaching the end of the text.
    const std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The negated range test also rejects "nan", because every comparison with NaN is false.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !(value >= low && value <= high))
        throw EUsageError{name + " takes a number from " + range + ", not '" + text + "'"};
    return value;
}

} // namespace

int RunContours(const TArgs& args)
{
    // The settings file's units come first, so a later --feet or --meters in the loop overrides
    // them.
    const TUserSettings settings = LoadSettings(SettingsFolder());
    TUnits units{settings.UseFeet};
    std::optional<TRect> box;
    std::optional<double> interval;
    std::optional<int32_t> zoom;
    bool marks = false;
    bool colored = true;
    // Only these three options take values; "=" on --marks or --no-color is a usage error raised
    // by SplitArgs.
    const TSplitArgs split = SplitArgs(args, {"--box", "--interval", "--zoom"});
    for (const TOption& option : split.Options) {
        if (option.Name == "--box") {
            // ParseRectText gives an empty optional for text that is not four whole numbers, which
            // becomes the usage error below.
            box = ParseRectText(OptionValue(option));
            if (!box)
                throw EUsageError{"--box takes four whole numbers L,T,R,B, not '" + OptionValue(option) + "'"};
        } else if (option.Name == "--interval") {
            interval = ParseNumber(option.Name, OptionValue(option), TopoIntervalMin, TopoIntervalMax, "0.1 to 1000");
        } else if (option.Name == "--zoom") {
            // The zoom is parsed as a double so the range check and its message match --interval.
            // The whole-number test then rejects "12.5" and accepts "12" as 12.
            const double s = ParseNumber(option.Name, OptionValue(option), TopoSpacingMin, TopoSpacingMax, "1 to 500");
            if (s != std::trunc(s))
                throw EUsageError{"--zoom takes a whole number of pixels per cell, not '" + OptionValue(option) + "'"};
            zoom = int32_t(s);
        } else if (option.Name == "--marks") {
            marks = true;
        } else if (option.Name == "--no-color") {
            colored = false;
        } else if (const std::optional<bool> feet = UnitsOption(option)) {
            units.UseFeet = *feet;
        } else {
            throw EUsageError{"unknown option '" + option.Name + "'"};
        }
    }
    const std::vector<std::string>& files = split.Operands;
    // Exactly two operands are needed: the elevation file and the PNG path.
    if (files.size() != 2)
        throw EUsageError{"contours needs a FILE and an OUT.png"};
    // --box is required; without it nothing says which cells to copy.
    if (!box)
        throw EUsageError{"contours needs the map selection as --box L,T,R,B"};

    // The output place is checked before the slow load, so a bad path fails at once.
    CheckWritablePlace(files[1]);
    // The editor's grid (18 MB, the file has no say in it) is made on the other core while this
    // one loads GDAL and reads the file.
    auto making = std::async(std::launch::async, [] { return std::make_unique<TTopoDocument>(); });
    TDEMArray dem;
    LoadElevationFile(files[0], dem, TerminalProgress("reading"));
    // get() waits for the worker and rethrows anything it threw, such as a failed allocation.
    const std::unique_ptr<TTopoDocument> doc = making.get(); // the grid is too large for the stack
    // The editor is reset from the file's header and the working units before the selection is
    // loaded into it.
    ResetTopoEditor(*doc, dem.Info, units);
    // LoadSelection reports one of three outcomes: nothing selected is an error, clipped is a
    // warning, and loaded continues silently.
    switch (LoadSelection(*doc, dem, *box, units)) {
    case loNothingSelected:
        // A box wholly outside the map has no cells to draw, so the command fails and names the
        // box as it was given.
        throw EKorvelaError("The box " + std::to_string(box->Left) + "," + std::to_string(box->Top) + "," +
                            std::to_string(box->Right) + "," + std::to_string(box->Bottom) +
                            " selects no cells of the map.");
    case loClipped:
        // The clip is only a warning on stderr; the clipped grid is still drawn and saved.
        std::fprintf(stderr, "%s\n", SelectionClippedMessage);
        break;
    case loLoaded:
        break;
    }
    // The cells are in the editor's grid now: their memory can hold the picture.
    dem.SetSize(0, 0);
    // Without --zoom, FitSpacing picks the spacing that fits the grid into 569 x 329 pixels, as
    // the help text says.
    if (zoom)
        doc->TopoSpacing = *zoom;
    else
        FitSpacing(*doc, 569, 329);
    if (interval)
        doc->TopoInterval = *interval / units.UnitFactor();
    doc->MarkPoints = marks;
    doc->ColorByElevation = colored;

    TColorBar bar; // the map's bar: its contours take the colours of the map's bands
    const TBarRange range = ColorBarRange(dem.Info, units);
    bar.SetRange(range.Top, range.Bottom);
    TBitmap bitmap(1, 1, pf32bit);
    // The map's unit factor is passed along too, so colours and elevations follow the working
    // units.
    DrawTopo(*doc, bitmap, &bar, units.UnitFactor());
    // The PNG bytes are written through WriteFileAtomically once the whole picture has been
    // encoded.
    WriteFileAtomically(files[1], EncodePNG(bitmap));
    return 0;
}

} // namespace kv::cli
