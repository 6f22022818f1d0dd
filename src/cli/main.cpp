// korvela3d-cli: the data layer of Korvela3D for scripts and tests.

#include "cli/CLICommon.h"

#include <cerrno>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

using namespace kv::cli;

namespace {

const char* const HelpHead = "Usage: korvela3d-cli COMMAND [ARGUMENTS]\n"
                             "\n"
                             "Reads, merges and converts digital elevation models (USGS DEM files, SDTS transfers,\n"
                             "GeoTIFF, SRTM .hgt, ESRI ASCII grids and the other rasters GDAL reads).\n"
                             "\n"
                             "Commands:\n";

const char* const HelpTail = "\n"
                             "Files named *.ddf (any case) are read as SDTS transfers (open the transfer's\n"
                             "????CEL?.DDF module), *.dem as USGS DEM files (through GDAL when they are not),\n"
                             "all others through GDAL (band 1). Only regular files are read.\n"
                             "Errors are one line on stderr and exit with 1; a refused merge exits with 2. Control\n"
                             "characters from files are shown escaped (\\x1b), and so are the bidirectional\n"
                             "controls of Unicode (\\u202e). A command that fails leaves no new file behind.\n"
                             "'korvela3d-cli COMMAND --help' describes one command.\n";

// Every command of the tool: the dispatch and the tool's help both come from this table.
struct TCommand {
    std::string_view Name;
    const char* Summary;     // its lines in the tool's help
    const char* const* Help; // its own help ("COMMAND --help")
    int (*Run)(const TArgs& args);
};

constexpr TCommand Commands[] = {
    {"info", "  info FILE [--feet|--meters]   the DEM information and the defect report of FILE\n", &InfoHelp, RunInfo},
    {"grid", "  grid FILE [--summary]         the elevation grid of FILE as comma-separated rows\n", &GridHelp,
     RunGrid},
    {"merge",
     "  merge --west-east|--south-north FILE0 FILE1 OUT [--pan P] [--force]\n"
     "                                merge two neighbouring USGS DEM files into OUT\n",
     &MergeHelp, RunMerge},
    {"map",
     "  map FILE OUT.png [--colored] [--shaded] [--contoured] [--contrast 0-6]\n"
     "      [--light N|S|E|W|NE|NW|SE|SW] [--feet|--meters]\n"
     "                                draw the map of FILE into a PNG picture\n",
     &MapHelp, RunMap},
    {"export", "  export FILE OUT.tif           write the elevation grid of FILE as a GeoTIFF\n", &ExportHelp,
     RunExport},
    {"contours",
     "  contours FILE OUT.png --box L,T,R,B [--interval M] [--zoom S] [--marks]\n"
     "      [--no-color] [--feet|--meters]\n"
     "                                the topo editor's contour picture of a part of FILE\n",
     &ContoursHelp, RunContours},
    {"convert",
     "  convert FILE --box L,T,R,B OUT.stl [--exaggeration E] [--budget K]\n"
     "      [--base PERCENT|--no-base] [--print-size MM] [--base-mm T] [--feet|--meters]\n"
     "      [--render PNG]            a 3D terrain of part of FILE as a printable solid\n",
     &ConvertHelp, RunConvert},
    {"spin",
     "  spin FILE OUT.avi|OUT.mp4 --box L,T,R,B [--frames N] [--fps F] [--size WxH]\n"
     "      [--quality Q]             a movie of one turn of the converted terrain\n",
     &SpinHelp, RunSpin},
    {"picture", "  picture IN OUT.png            decode the picture IN and save it as PNG\n", &PictureHelp, RunPicture},
    {"scene-info", "  scene-info FILE               the objects of a scene file (.txml) or DirectX file (.x)\n",
     &SceneInfoHelp, RunSceneInfo},
};

void PrintToolHelp(std::FILE* out)
{
    std::fputs(HelpHead, out);
    for (const TCommand& command : Commands)
        std::fputs(command.Summary, out);
    std::fputs(HelpTail, out);
}

const TCommand* FindCommand(std::string_view name)
{
    for (const TCommand& command : Commands)
        if (command.Name == name)
            return &command;
    return nullptr;
}

// One line on stderr: a message never spans lines or moves the cursor, whatever bytes a
// file put into it (they are shown escaped).
void PrintError(const std::string& message)
{
    std::fprintf(stderr, "korvela3d-cli: %s\n", kv::TerminalSafe(message).c_str());
}

// Exit code 0 when everything printed reached stdout; otherwise says why (a full disk, a
// closed output) and gives 1.
int FinishOutput()
{
    int error = std::fflush(stdout) != 0 ? errno : 0;
    if (error == 0 && std::ferror(stdout))
        error = EIO;
    if (error == 0)
        return 0;
    PrintError(OutputErrorMessage(error));
    return 1;
}

// A command runs once and exits: memory freed between its steps (GDAL's blocks, band buffers,
// parsed lists) is kept for the next step rather than handed back to the system and faulted in
// again. Blocks up to glibc's largest heap threshold come from the heap, where they can be reused;
// larger ones are mapped, as before.
void KeepFreedMemory()
{
#if defined(__GLIBC__)
    constexpr int TrimThreshold = 1 << 30;
    constexpr int MapThreshold = 32 << 20;
    mallopt(M_TRIM_THRESHOLD, TrimThreshold);
    mallopt(M_MMAP_THRESHOLD, MapThreshold);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintToolHelp(stderr);
        return 1;
    }
    KeepFreedMemory();
    const std::string name = argv[1];
    const TArgs args(argv + 2, argv + argc);
    if (name == "--help" || name == "-h" || name == "help") {
        PrintToolHelp(stdout);
        return 0;
    }
    const TCommand* command = FindCommand(name);
    if (!command) {
        PrintError("unknown command '" + name + "' (see korvela3d-cli --help)");
        return 1;
    }
    const char* help = *command->Help;
    if (WantsHelp(args)) {
        std::fputs(help, stdout);
        return 0;
    }
    try {
        const int result = command->Run(args);
        const int output = FinishOutput();
        return result != 0 ? result : output;
    } catch (const ERefusedError& error) {
        PrintError(error.what());
        return 2;
    } catch (const EUsageError& error) {
        PrintError(error.what());
        std::fputs(help, stderr);
    } catch (const std::bad_alloc&) {
        PrintError("Out of memory");
    } catch (const std::exception& error) {
        PrintError(error.what());
    }
    return 1;
}
