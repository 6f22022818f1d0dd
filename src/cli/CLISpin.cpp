// The spin command: a full turn of a converted terrain, rendered frame by frame into a movie.

#include "capture/avilib.h"
#include "cli/CLICommon.h"
#include "cli/CLIRender.h"
#include "cli/CLITerrainInput.h"
#include "gdalio/KVElevationFile.h"
#include "platform/FileIO.h"
#include "scenefiles/ModelExport.h"

#include <charconv>
#include <cstdio>

namespace kv::cli {

const char* const SpinHelp =
    "Usage: korvela3d-cli spin FILE OUT.avi|OUT.mp4 [--box L,T,R,B] [--frames N] [--fps F]\n"
    "       [--size WxH] [--quality Q] [--exaggeration E] [--budget K] [--base PERCENT|--no-base]\n"
    "       [--drape IMAGE [--drape-fit]] [--track FILE.gpx [--track-color RRGGBB]] [--feet|--meters]\n"
    "       [--view front|oblique|top]\n"
    "\n"
    "FILE is a scene (.txml) or DirectX (.x) file, or an elevation file whose map part under\n"
    "the box (required then) is converted as \"convert\" does. Renders one full\n"
    "turn of the terrain about its vertical axis into a movie: N frames (default 72) at F\n"
    "frames per second (default 18), WxH pixels (default 640x480). OUT.avi is an AVI of MS\n"
    "Video 1 frames at quality Q (0 to 10000, default 6500); OUT.mp4 is H.264; other names are\n"
    "refused. A movie cut short (an error, Ctrl-C, a timeout) leaves no file behind. It needs a\n"
    "display for OpenGL (xvfb-run will do). --drape IMAGE drapes a picture over the\n"
    "terrain and --track FILE.gpx draws GPS tracks on it, as \"convert\" does. The turn is\n"
    "seen from above at 35 degrees (--view oblique, the default), level (--view front) or\n"
    "straight down (--view top), at the largest size that keeps the whole scene in every\n"
    "frame. WxH is rounded down to whole blocks of the\n"
    "codec (4 pixels for AVI, 2 for MP4); the line printed gives the size written.\n";

namespace {

// ParseNumberOption enforces the range first, then a fractional value such as "2.5" is refused; a
// value within the range converts to int32_t exactly.
int32_t ParseWhole(const std::string& option, const std::string& text, int32_t low, int32_t high)
{
    const double value = ParseNumberOption(option, text, low, high);
    if (value != double(int32_t(value)))
        throw EUsageError{option + " takes a whole number, found '" + text + "'"};
    return int32_t(value);
}

// Splits at the first 'x' or 'X': "640x480" gives 640 and 480, and each side must be a whole
// number from 16 to 4096.
void ParseSize(const std::string& text, TSpinMovie& movie)
{
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        throw EUsageError{"--size takes WIDTHxHEIGHT, found '" + text + "'"};
    movie.Width = ParseWhole("--size", text.substr(0, x), 16, 4096);
    movie.Height = ParseWhole("--size", text.substr(x + 1), 16, 4096);
}

// Prints the size actually written, which the codec's block rounding can make smaller than the
// size asked for.
void PrintMovie(const TSpinMovie& movie, const TMovieSize& written)
{
    std::printf("%s: %d frames of %d x %d at %d frames per second\n", movie.File.string().c_str(), movie.Frames,
                written.Width, written.Height, movie.FramesPerSecond);
}

} // namespace

int RunSpin(const TArgs& args)
{
    // The valued options are the shared terrain ones plus the five of spin, so all of them are
    // split off with their values.
    std::vector<std::string_view> valued(std::begin(TerrainValuedOptions), std::end(TerrainValuedOptions));
    valued.insert(valued.end(), {"--frames", "--fps", "--size", "--quality", "--view"});
    const TSplitArgs split = SplitArgs(args, valued);
    TTerrainRequest request;
    TSpinMovie movie;
    for (const TOption& option : split.Options) {
        // The terrain and dressing options are tried first; only options they do not take reach
        // spin's own list.
        if (ApplyTerrainOption(option, request))
            continue;
        if (option.Name == "--frames")
            movie.Frames = ParseWhole(option.Name, OptionValue(option), 1, 100000);
        else if (option.Name == "--fps")
            movie.FramesPerSecond = ParseWhole(option.Name, OptionValue(option), 1, 1000);
        else if (option.Name == "--size")
            ParseSize(OptionValue(option), movie);
        else if (option.Name == "--quality")
            movie.Quality = ParseWhole(option.Name, OptionValue(option), 0, 10000);
        else if (option.Name == "--view")
            movie.View = ParseViewOption(option);
        else
            throw EUsageError{"unknown option '" + option.Name + "'"};
    }
    if (split.Operands.size() != 2)
        throw EUsageError{"spin needs a FILE and an OUT"};
    // The movie's container and place are checked before anything is loaded, so a bad OUT fails at
    // once.
    movie.File = split.Operands[1];
    // The movie's name and place are checked before the long work of drawing it.
    if (MovieContainerOf(movie.File) == mcNone)
        throw EUsageError{"OUT must end in .avi (MS Video 1) or .mp4 (H.264), found '" + movie.File.string() + "'"};
    CheckWritablePlace(movie.File);
    // The input's format decides the path: scene files are spun as they are, and any other file is
    // treated as elevations.
    const TModelFormat format = ModelFormatOf(split.Operands[0]);
    if (format == mfXML || format == mfX) {
        // Box, drape and track settings would be silently ignored for a scene file, so they are
        // refused.
        if (request.Box || request.Dressing.Drape || request.Dressing.Track)
            throw EUsageError{"--box, --drape and --track apply to elevation files, not to scene files"};
        PrintMovie(movie, RenderSceneFileSpin(split.Operands[0], format == mfXML, movie));
        return 0;
    }
    if (!request.Box)
        throw EUsageError{"spin needs --box L,T,R,B (map pixels) for an elevation file"};
    // Checked before the elevation file is read, so a missing display fails before the long load.
    // The scene-file path leaves this check to the render call.
    CheckRenderPossible();
    // --drape-fit on its own is refused, since it only changes how a drape is placed.
    if (request.Dressing.DrapeFit && !request.Dressing.Drape)
        throw EUsageError{"--drape-fit goes with --drape IMAGE"};
    TDEMArray dem;
    LoadElevationFile(split.Operands[0], dem, TerminalProgress("reading"));
    // The box selects the cells to convert, in the working units chosen by the request.
    const TTerrainInput input = TerrainInputFromBox(dem, *request.Box, WorkingUnits(request.UseFeet));
    const TTerrainDressings dressings = PrepareDressings(request.Dressing, dem, input.Cells, input.Ground());
    // The lambda captures dressings by reference, which is valid because dressings outlives the
    // RenderTerrainSpin call below.
    const TTerrainDressing dress = [&](TGLBaseFrame& scene, TGLMesh& terrain) { dressings.Dress(scene, terrain); };
    PrintMovie(movie, RenderTerrainSpin(input.Source, request.Settings, movie, dress));
    return 0;
}

} // namespace kv::cli
