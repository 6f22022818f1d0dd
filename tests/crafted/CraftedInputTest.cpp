// Crafted files and commands against both programs, as an attacker or an unlucky user runs them:
// one table, each row a file (written by a generator) and a command, the exit status and message
// it must give, and the memory and time it may cost, measured on a child process. Every run must
// also keep its messages clean (no control byte or bidirectional control reaches the terminal)
// and leave no new file but those its row names.
//
// A new case is one row: a name, the program, Run({setup...}, {arguments}) and what to expect.
// Setups write the input into the run's folder (Bytes, Copy, Fifo, Folder, Picture, or any
// function of the folder); arguments name files relative to it.

#include "platform/BMPFile.h"
#include "platform/Bitmap.h"
#include "support/CraftedScenes.h"
#include "support/LimitedRun.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace kv {
namespace {

using test::TTempDir;

enum TProgram { pgCLI, pgApp };

using TSetup = std::function<void(const std::filesystem::path& folder)>;

struct TCommand {
    std::vector<TSetup> Setup;
    std::vector<std::string> Args;
};

// The memory ceilings: the tool's commands that do not draw, and those that start OpenGL (the
// drawing commands, the desktop program), whose libraries reserve much address space up front.
constexpr int PlainMemoryMB = 1024;
constexpr int DrawingMemoryMB = 3072;

struct TCraftedCase {
    std::string Name; // the test's name: letters and digits
    TProgram Program;
    TCommand Command;
    int Exit;            // expected exit status; 128 + N when signal N ends the run
    std::string Message; // ECMAScript regular expression found in the error output
    test::TRunLimits Limits = {PlainMemoryMB, 60};
    std::string Leaves = {};         // regular expression of the new names the run may leave
    test::TInterrupt Interrupt = {}; // a signal sent in the middle of the run
};

// gtest names a failing row by this.
void PrintTo(const TCraftedCase& row, std::ostream* out)
{
    *out << row.Name;
}

// --- Setups ----------------------------------------------------------------------------------

TCommand Run(std::vector<TSetup> setup, std::vector<std::string> args)
{
    return {std::move(setup), std::move(args)};
}

TSetup Bytes(std::string name, std::string contents)
{
    return [=](const std::filesystem::path& folder) { test::WriteFileText(folder / name, contents); };
}

// The first `length` bytes of a file (all of it by default).
TSetup Copy(std::filesystem::path from, std::string name, size_t length = std::string::npos)
{
    return [=](const std::filesystem::path& folder) {
        test::WriteFileText(folder / name, test::ReadFileText(from).substr(0, length));
    };
}

TSetup Fifo(std::string name)
{
    return [=](const std::filesystem::path& folder) { ASSERT_EQ(::mkfifo((folder / name).c_str(), 0600), 0); };
}

TSetup Folder(std::string name)
{
    return [=](const std::filesystem::path& folder) { std::filesystem::create_directories(folder / name); };
}

// A small two-colour picture to drape.
TSetup Picture(std::string name)
{
    return [=](const std::filesystem::path& folder) {
        TBitmap picture(64, 48, pf24bit);
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x)
                picture.SetPixel(x, y, x < 32 ? 0x0000FF : 0x00FF00);
        SaveBMPFile(folder / name, picture);
    };
}

// A 325-byte striped TIFF declaring 65530 x 64005 cells in strips it never wrote: its range is
// what the empty strips read as, found without scanning four billion cells.
std::string SparseBillionCellTIFF()
{
    static const char bytes[] =
        "\x49\x49\x2a\x00\x08\x00\x00\x00\x0f\x00\x00\x01\x03\x00\x01\x00\x00\x00\xfa\xff\xfd\x00\x01\x01\x03\x00\x01"
        "\x00\x00\x00"
        "\x05\xfa\xff\x00\x02\x00\x00\x01\x00\x01\x00\x20\x03\x00\x00\x00\x03\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00"
        "\x00\x06\x01"
        "\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x11\x01\x04\x00\x01\x00\x00\x7a\x6b\x01\x00\x00\x15\x01\x03\x00\x01"
        "\x00\x00\x00"
        "\x01\x00\x00\x00\x16\x01\x03\x00\x01\x00\x00\x00\x05\x00\x00\x00\x17\x01\x04\x00\x01\x00\x59\x40\x00\x00\x00"
        "\x00\x00\x00"
        "\x59\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x48\x52\x3a\x41\x00\x00\x00\x00\x2a\x75\x55\x41\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x01\x00"
        "\x01\x00\x00\x00\x07\x00\x00\x04\x00\x00\x01\x00\x01\x00\x01\x04\x00\x00\x01\x00\xb2\xb2\xb2\xb2\xb2\xb2\xb2"
        "\xb2\xb2\xb2"
        "\xb2\xb2\xb2\xb2\xb2\xb2\x22\xb2\xb2\xb2\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\xff\xff\xff"
        "\xff\xff\xff"
        "\xff\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a"
        "\x1a\x1a\x1a"
        "\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a\xff\xff\xff\x42\x00\x80\x02\x43\x00\x80\x09\x43"
        "\x00\x80\x10"
        "\x43\x00\x00\xe1\x42\x00\x00\xef\x42\x00\x00\xfd\x42\x00\x80\x05\x43\x00\x80\x0c\x43\x00\x80\x13\x43";
    return std::string(bytes, sizeof bytes - 1);
}

// --- The cases -------------------------------------------------------------------------------

using namespace test::crafted;

// A VRT whose one band takes its cells from `source`: a file, a URL or GDAL's memory driver.
std::string VRTOver(const std::string& source)
{
    return "<VRTDataset rasterXSize=\"16\" rasterYSize=\"4\"><VRTRasterBand dataType=\"Byte\" band=\"1\">"
           "<SimpleSource><SourceFilename relativeToVRT=\"0\">" +
           source + "</SourceFilename><SourceBand>1</SourceBand></SimpleSource></VRTRasterBand></VRTDataset>\n";
}

// A GIF whose 65535 x 8500 screen holds one 1 x 1 image.
std::string HugeScreenGIF()
{
    const unsigned char bytes[] = {'G',  'I', 'F',  '8',  '9', 'a', 0xFF, 0xFF, 0x34, 0x21,
                                   0x80, 0,   0,    0,    0,   0,   0xFF, 0xFF, 0xFF,    // two colours
                                   0x2C, 0,   0,    0,    0,   1,   0,    1,    0,    0, // a 1 x 1 image
                                   2,    2,   0x44, 0x01, 0,   0x3B};                    // clear, 0, end
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

const std::string Sample = (test::SamplesDir() / "jacksboro.dem").string();
const std::string Box = "50,50,250,200";
// A name that tries to clear the screen, set the window title and reverse what follows it.
const std::string HostileName = "evil\x1b[2J\x1b]0;owned\x07\xe2\x80\xae\xe2\x81\xa6gpj.dem";
const std::string HostileNameShown = R"(evil\\x1b\[2J\\x1b\]0;owned\\x07\\u202e\\u2066gpj\.dem)";
// A spin long enough to be interrupted while its movie is being written.
const std::vector<std::string> LongSpin = {"spin",     Sample,   "turn.avi", "--box", Box,
                                           "--frames", "100000", "--size",   "64x48"};
const std::string SpinTempFile = R"(^\.turn\.avi\.)";

const std::vector<TCraftedCase> Cases = {
    // A screenshot run shows the file it names, or fails saying why; it never saves a picture of
    // an empty window with exit status 0.
    {"ScreenshotOfAMissingFile",
     pgApp,
     Run({}, {"--screenshot", "out.png", "missing.dem"}),
     1,
     "Cannot open file missing\\.dem: No such file or directory",
     {DrawingMemoryMB, 60}},
    {"ScreenshotOfAPipe",
     pgApp,
     Run({Fifo("pipe.dem")}, {"--screenshot", "out.png", "pipe.dem"}),
     1,
     "Cannot open file pipe\\.dem: it is a pipe, not a regular file",
     {DrawingMemoryMB, 60}},
    {"ScreenshotOfATruncatedDEM",
     pgApp,
     Run({Copy(Sample, "short.dem", 3000)}, {"--screenshot", "out.png", "short.dem"}),
     1,
     "short\\.dem: the file declares 403 profiles",
     {DrawingMemoryMB, 60}},
    {"ScreenshotOfAFileTheReaderRefuses",
     pgApp,
     Run({Bytes("noise.txml", "<not a scene")}, {"--screenshot", "out.png", "noise.txml"}),
     1,
     ".",
     {DrawingMemoryMB, 60}},
    {"ScreenshotOfAFileOfNoKindItOpens",
     pgApp,
     Run({Bytes("notes.txt", "hello\n")}, {"--screenshot", "out.png", "notes.txt"}),
     1,
     "notes\\.txt: the program opens \\.dem, \\.ddf, \\.txml and \\.x files",
     {DrawingMemoryMB, 60}},
    {"ScreenshotMessagesAreEscaped",
     pgApp,
     Run({Bytes(HostileName, std::string(3000, 'x'))}, {"--screenshot", "out.png", HostileName}),
     1,
     HostileNameShown,
     {DrawingMemoryMB, 60}},

    // The tool's messages escape the same way.
    {"ToolMessagesAreEscaped", pgCLI, Run({}, {"info", HostileName}), 1, HostileNameShown},

    // spin writes only the two kinds of movie it names.
    {"SpinIntoAGif",
     pgCLI,
     Run({}, {"spin", Sample, "turn.gif", "--box", Box, "--frames", "2", "--size", "64x48"}),
     1,
     "OUT must end in \\.avi \\(MS Video 1\\) or \\.mp4 \\(H\\.264\\), found 'turn\\.gif'",
     {DrawingMemoryMB, 60}},
    {"SpinIntoAMov",
     pgCLI,
     Run({}, {"spin", Sample, "turn.mov", "--box", Box, "--frames", "2", "--size", "64x48"}),
     1,
     "OUT must end in \\.avi .*found 'turn\\.mov'",
     {DrawingMemoryMB, 60}},
    {"SpinIntoAMissingFolder",
     pgCLI,
     Run({}, {"spin", Sample, "none/turn.avi", "--box", Box, "--frames", "2", "--size", "64x48"}),
     1,
     "Cannot write file none/turn\\.avi: the folder none does not exist",
     {DrawingMemoryMB, 60}},

    // A movie cut short by a signal (Ctrl-C, a timeout, a closed terminal) leaves no file.
    {"SpinEndedBySIGTERM",
     pgCLI,
     Run({}, LongSpin),
     128 + SIGTERM,
     "",
     {DrawingMemoryMB, 60},
     "",
     {SIGTERM, SpinTempFile}},
    {"SpinEndedBySIGINT",
     pgCLI,
     Run({}, LongSpin),
     128 + SIGINT,
     "",
     {DrawingMemoryMB, 60},
     "",
     {SIGINT, SpinTempFile}},
    {"SpinEndedBySIGHUP",
     pgCLI,
     Run({}, LongSpin),
     128 + SIGHUP,
     "",
     {DrawingMemoryMB, 60},
     "",
     {SIGHUP, SpinTempFile}},

    // convert writes all its files or none.
    {"ConvertIntoAFolderNamedLikeTheModel", pgCLI,
     Run({Folder("model.obj"), Picture("map.bmp")},
         {"convert", Sample, "--box", Box, "--budget", "5", "model.obj", "--drape", "map.bmp"}),
     1, "Cannot write file model\\.obj: it is a folder, not a regular file"},
    {"ConvertWhoseMaterialsCannotBeWritten", pgCLI,
     Run({Folder("model.mtl"), Picture("map.bmp")},
         {"convert", Sample, "--box", Box, "--budget", "5", "model.obj", "--drape", "map.bmp"}),
     1, "Cannot write file .*model\\.mtl: it is a folder, not a regular file"},
    {"ConvertRenderingIntoAMissingFolder",
     pgCLI,
     Run({}, {"convert", Sample, "--box", Box, "--budget", "5", "model.stl", "--render", "none/r.png"}),
     1,
     "Cannot write file none/r\\.png: the folder none does not exist",
     {DrawingMemoryMB, 60}},

    // Elevation files are data: a VRT or a driver's name is refused before GDAL follows it.
    {"DEMThatIsAVRTOverMemory", pgCLI,
     Run({Bytes("mem.dem", VRTOver("MEM:::DATAPOINTER=0x10,PIXELS=16,LINES=4,BANDS=1,DATATYPE=Byte"))},
         {"info", "mem.dem"}),
     1, "mem\\.dem: a VRT file; only elevation rasters are read"},
    {"VRTReadingAnotherFile", pgCLI,
     Run({Bytes("passwd.tif", VRTOver("/etc/passwd"))}, {"export", "passwd.tif", "out.tif"}), 1,
     "passwd\\.tif: a VRT file; only elevation rasters are read"},
    {"GDALMemoryDriverAsTheName", pgCLI, Run({}, {"info", "MEM:::DATAPOINTER=0x10,PIXELS=16,LINES=4"}), 1,
     "Cannot open file MEM:::"},

    // Scenes cost what their bytes justify, in memory and in time.
    {"SceneOfEmptyMeshes",
     pgCLI,
     Run({Bytes("meshes.txml",
                Scene("<GLMeshList Count=\"120000\">\n" + Repeat("<GLMesh/>", 120000) + "\n</GLMeshList>\n"))},
         {"scene-info", "meshes.txml"}),
     1,
     "meshes\\.txml",
     {PlainMemoryMB, 20}},
    {"SceneOfEmptyLines",
     pgCLI,
     Run({Bytes("lines.txml",
                Scene("<GLLineList Count=\"100000\">" + Repeat("<GLLines/>", 100000) + "</GLLineList>\n"))},
         {"scene-info", "lines.txml"}),
     1,
     "lines\\.txml",
     {PlainMemoryMB, 20}},
    {"XFileOfTrianglesOnOnePoint",
     pgCLI,
     Run({Bytes("point.x", OnePointMesh(60000))}, {"scene-info", "point.x"}),
     0,
     "",
     {PlainMemoryMB, 10}},
    {"XFileWithANonFiniteVertex", pgCLI,
     Run({Bytes("nan.x", "xof 0302txt 0032\nMesh M { 3;\n0;0;0;,\nnan;0;0;,\n0;1;0;;\n1; 3;0,1,2;; }\n")},
         {"scene-info", "nan.x"}),
     1, "nan\\.x: line 4: "},
    {"XFileTextureOutsideItsFolder",
     pgCLI,
     Run({Bytes("quad.x", TexturedQuad("/proc/self/pagemap"))}, {"scene-info", "quad.x"}),
     0,
     "quad\\.x: the mesh is drawn without its texture",
     {PlainMemoryMB, 10}},

    // Pictures cost what their bytes justify, and only regular files are read.
    {"PictureOfAHugeGIFScreen",
     pgCLI,
     Run({Bytes("screen.gif", HugeScreenGIF())}, {"picture", "screen.gif", "out.png"}),
     0,
     "",
     {PlainMemoryMB, 20},
     "^out\\.png$"},
    {"InfoOfASparseTIFFDeclaringBillionsOfCells",
     pgCLI,
     Run({Bytes("s.tif", SparseBillionCellTIFF())}, {"info", "s.tif"}),
     0,
     "",
     {PlainMemoryMB, 3}},
    {"PictureOfATIFFWithoutImage", pgCLI,
     Run({Bytes("e.tif", std::string("II*\0\0\0\0\0", 8))}, {"picture", "e.tif", "out.png"}), 1, "e\\.tif: no image"},
    {"PictureOfProcPagemap",
     pgCLI,
     Run({}, {"picture", "/proc/self/pagemap", "out.png"}),
     1,
     "Cannot open file /proc/self/pagemap",
     {PlainMemoryMB, 10}},
};

// --- The checks ------------------------------------------------------------------------------

std::set<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        names.insert(std::filesystem::relative(entry.path(), folder).string());
    return names;
}

// The first byte of `text` that a terminal would obey (a control byte other than a line break or
// tab, or the start of a bidirectional control), or npos.
size_t FirstUnsafeByte(const std::string& text)
{
    static const char* const BidiControls[] = {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066",
                                               "\u2067", "\u2068", "\u2069", "\u200e", "\u200f", "\u061c"};
    size_t first = std::string::npos;
    for (size_t i = 0; i < text.size() && first == std::string::npos; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            first = i;
    }
    for (const char* control : BidiControls)
        first = std::min(first, text.find(control));
    return first;
}

class CraftedInput : public ::testing::TestWithParam<TCraftedCase> {};

TEST_P(CraftedInput, FailsAsItShouldWithinItsCeilings)
{
    const TCraftedCase& c = GetParam();
    std::string program;
    if (c.Program == pgCLI) {
        program = KV_CLI_PATH;
    } else {
#ifdef KV_APP_PATH
        program = KV_APP_PATH;
#else
        GTEST_SKIP() << "this build has no desktop program";
#endif
    }
    TTempDir work;
    TTempDir settings;
    for (const TSetup& setup : c.Command.Setup)
        setup(work.Path());
    const std::set<std::string> before = NamesIn(work.Path());

    const test::TLimitedRun run =
        test::RunLimited(program, c.Command.Args, work.Path(), settings.Path(), c.Limits, c.Interrupt);
    const std::string summary = "exit " + std::to_string(run.ExitCode) + " after " + std::to_string(run.Seconds) +
                                " s, peak " + std::to_string(run.PeakResidentMB) + " MB resident; stderr:\n" + run.Err;
    EXPECT_FALSE(run.TimedOut) << "ran past " << c.Limits.Seconds << " s; " << summary;
    if (c.Interrupt.Signal != 0) {
        EXPECT_TRUE(run.Interrupted) << "the run ended before its interruption; " << summary;
    }
    EXPECT_EQ(run.ExitCode, c.Exit) << summary;
    EXPECT_TRUE(std::regex_search(run.Err, std::regex(c.Message)))
        << "no /" << c.Message << "/ in the errors; " << summary;
    EXPECT_EQ(FirstUnsafeByte(run.Err), std::string::npos) << summary;

    std::string added;
    for (const std::string& name : NamesIn(work.Path()))
        if (!before.count(name) && (c.Leaves.empty() || !std::regex_search(name, std::regex(c.Leaves))))
            added += " " + name;
    EXPECT_EQ(added, "") << "left behind; " << summary;
}

INSTANTIATE_TEST_SUITE_P(Cases, CraftedInput, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCraftedCase>& row) { return row.param.Name; });

} // namespace
} // namespace kv
