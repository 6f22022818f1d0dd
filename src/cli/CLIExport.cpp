/*
 * Runs the export command: it reads any supported elevation file and writes its grid as a GeoTIFF,
 * checking the output place before the read and showing progress for both reading and writing. It
 * also defines TerminalProgress, the progress callback every command passes to its loads and
 * saves.
 */
#include "cli/CLICommon.h"

#include "gdalio/GeoTIFFWriter.h"
#include "gdalio/KVElevationFile.h"
#include "platform/FileIO.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace kv::cli {

const char* const ExportHelp = "Usage: korvela3d-cli export FILE OUT.tif\n"
                               "\n"
                               "Reads FILE like every other command (a USGS DEM, an SDTS transfer, or any raster\n"
                               "GDAL reads) and writes its elevation grid to OUT.tif as a tiled, compressed GeoTIFF:\n"
                               "16-bit cells when every elevation fits, else 32-bit, voids as nodata, with the\n"
                               "coordinate system and position of the grid. An existing OUT.tif is replaced only\n"
                               "when the new file is complete.\n";

TProgressProc TerminalProgress(const std::string& what)
{
    // When stderr is not a terminal an empty callback is returned, so piped or logged runs get no
    // progress text.
    if (!isatty(STDERR_FILENO))
        return {};
    // `shown` starts at -1, so even a first report of 0 % is printed.
    return [what, shown = -1](int percent) mutable {
        // A repeated percentage is skipped, which avoids rewriting the same line for every strip.
        if (percent == shown)
            return;
        shown = percent;
        // At 100 % the carriage return and ANSI erase-to-end-of-line clear the progress text, so
        // later output starts on a clean line.
        if (percent >= 100)
            std::fprintf(stderr, "\r\033[K");
        else
            std::fprintf(stderr, "\r%s %d%%", what.c_str(), percent);
        std::fflush(stderr);
    };
}

int RunExport(const TArgs& args)
{
    // Export has no options, so any option is rejected.
    const TSplitArgs split = SplitArgs(args);
    if (!split.Options.empty())
        throw EUsageError{"unknown option '" + split.Options.front().Name + "'"};
    const std::vector<std::string>& files = split.Operands;
    if (files.size() != 2)
        throw EUsageError{"export needs a FILE and an OUT.tif"};

    // The output place is checked before the load, so a bad path fails before the file is read.
    CheckWritablePlace(files[1]);
    TDEMArray dem;
    LoadElevationFile(files[0], dem, TerminalProgress("reading"));
    SaveGeoTIFFFile(dem, files[1], TerminalProgress("writing"));
    return 0;
}

} // namespace kv::cli
