// The command-line tool as a user runs it: arguments in, text and an exit code out.

#include "dem/DEMLib.h"
#include "dem/DEMLoader.h"
#include "dem/DEMWriter.h"
#include "gl/FloatText.h"
#include "gl/GLTestFigures.h"
#include "scenefiles/GLXFileWriter.h"
#include "scenefiles/GLXMLWriter.h"
#include "support/CLIRunner.h"
#include "support/DEMFixtures.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace kv {
namespace {

using test::ReadFileText;
using test::TTempDir;

using TRun = test::TCLIRun;

// Runs the tool at KV_CLI_PATH in the scratch folder and passes an optional output path through to
// RunCLI.
TRun RunCli(const std::vector<std::string>& args, const TTempDir& scratch, const std::string& output = {})
{
    return test::RunCLI(KV_CLI_PATH, args, scratch, output);
}

// The error output is exactly one line, the tool's name first.
void ExpectOneErrorLine(const TRun& run)
{
    // rfind at position 0 checks that the text starts with the tool's name.
    EXPECT_EQ(run.Err.rfind("korvela3d-cli: ", 0), 0u) << run.Err;
    // The first newline must be the last character. An empty Err would pass this check, since
    // size() - 1 wraps to npos, but fails the prefix check above.
    EXPECT_EQ(run.Err.find('\n'), run.Err.size() - 1) << run.Err;
}

// Built once, at static initialisation, and shared by every test.
const std::string Sample = (test::SamplesDir() / "jacksboro.dem").string();

TEST(Cli, GridReproducesTheReferenceGrids)
{
    TTempDir scratch;
    // The whole standard output must match the reference CSV byte for byte.
    const TRun usgs = RunCli({"grid", Sample}, scratch);
    ASSERT_EQ(usgs.ExitCode, 0) << usgs.Err;
    EXPECT_TRUE(usgs.Out == ReadFileText(test::TestDataDir() / "jacksboro_geo.grid.csv"));

    // The SDTS transfer is opened through its cell module file.
    const TRun sdts = RunCli({"grid", (test::TestDataDir() / "sdts" / "7001CEL0.DDF").string()}, scratch);
    ASSERT_EQ(sdts.ExitCode, 0) << sdts.Err;
    EXPECT_TRUE(sdts.Out == ReadFileText(test::TestDataDir() / "sdts" / "7001.grid.csv"));
}

TEST(Cli, InfoListsTheHeaderThenTheDefectReport)
{
    TTempDir scratch;
    // The same file with CR LF after every block: the report names the line breaks.
    test::WriteFileText(scratch / "breaks.dem", test::WithLineBreaks(ReadFileText(Sample), "\r\n"));

    const TRun run = RunCli({"info", (scratch / "breaks.dem").string(), "--meters"}, scratch);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // The header begins with the map name field exactly as stored, trailing blank included.
    EXPECT_EQ(run.Out.rfind("Map Name:  jacksboro_geo.dem -842448.0000 362648.0000 \n", 0), 0u) << run.Out;
    // --meters makes the high and low points print in meters.
    EXPECT_NE(run.Out.find("\nColumns: 403\nHigh Point: 1076 M.\nLow Point: 236 M.\n"), std::string::npos);
    // The spacing of the 3" cells at the grid's centre, on the Clarke 1866 ellipsoid of NAD27.
    EXPECT_NE(run.Out.find("\nProfile Width: 403\nGround spacing: 74.57 m east, 92.47 m north at 36.59 N\n\n"
                           "Embedded Carriage Returns: 1209\n"),
              std::string::npos)
        << run.Out;

    // Without a unit option the settings file decides: feet unless it says otherwise.
    const TRun feet = RunCli({"info", Sample}, scratch);
    // Without --meters and with no settings file, elevations print in feet.
    EXPECT_NE(feet.Out.find("High Point: 3530 Ft."), std::string::npos);
    std::filesystem::create_directories(scratch / "Korvela3D");
    // Feet=0 in the settings file switches the default to meters for the next run.
    test::WriteFileText(scratch / "Korvela3D" / "Korvela.ini", "[Units]\nFeet=0\n");
    const TRun meters = RunCli({"info", Sample}, scratch);
    EXPECT_NE(meters.Out.find("High Point: 1076 M."), std::string::npos);
    // The unmodified sample has nothing after the spacing line and its blank line, so the output
    // ends there.
    EXPECT_TRUE(meters.Out.ends_with("Profile Width: 403\nGround spacing: 74.57 m east, 92.47 m north at 36.59 N\n\n"));
}

TEST(Cli, MergeAsksBeforeJoiningFilesThatDoNotMeet)
{
    TTempDir scratch;
    TDEMArray west;
    LoadDEMFile(Sample, west);
    const auto westFile = scratch / "west.dem";
    const auto farFile = scratch / "far.dem";
    SaveDEMFile(westFile, west);
    TDEMArray far = west;
    // Every corner moves 100 km east, so the two grids no longer meet.
    for (auto& corner : far.Info.Corners)
        corner.East += 100000;
    SaveDEMFile(farFile, far);

    const auto out = scratch / "out.dem";
    const TRun refused = RunCli({"merge", "--west-east", westFile.string(), farFile.string(), out.string()}, scratch);
    // Exit code 2 is the tool's question about joining, apart from the exit code 1 of errors.
    EXPECT_EQ(refused.ExitCode, 2);
    ExpectOneErrorLine(refused);
    // MatchesRegex must match the whole error, trailing newline included.
    EXPECT_THAT(refused.Err,
                ::testing::MatchesRegex("korvela3d-cli: DEM Files Are [0-9]+\\.[0-9][0-9] Meters Appart\\. "
                                        "Merge Anyway\\? \\(use --force to merge anyway\\)\n"));
    EXPECT_FALSE(std::filesystem::exists(out));

    // This covers --pan=VALUE, --force and "--" before the files; the pan of 0.25 shows in the
    // name as west.dem(75%).
    const TRun forced = RunCli(
        {"merge", "--west-east", "--pan=0.25", "--force", "--", westFile.string(), farFile.string(), out.string()},
        scratch);
    ASSERT_EQ(forced.ExitCode, 0) << forced.Err;
    TDEMArray merged;
    LoadDEMFile(out, merged);
    EXPECT_EQ(merged.Cols(), west.Cols());
    // The name is stored right-aligned in its field; the reader folds the leading blanks to one.
    EXPECT_EQ(merged.Info.MapName, " West/East Merged: west.dem(75%) and far.dem");
}

TEST(Cli, ErrorsAreOneLineAndExitOne)
{
    TTempDir scratch;
    // Three blanks, "tiny" and CR LF make 9 bytes, which is where the error says record A ends.
    test::WriteFileText(scratch / "short.dem", "   tiny\r\n");
    // mkfifo makes a named pipe; the tool must refuse it rather than block reading it.
    ASSERT_EQ(::mkfifo((scratch / "pipe.dem").c_str(), 0600), 0);
    // A file whose third profile (three blocks each after record A) holds a malformed elevation.
    TDEMArray sample;
    LoadDEMFile(Sample, sample);
    std::string text = FormatDEMText(sample);
    // Record A is 1024 bytes, and each profile is three 1024-byte blocks, so 1024 + 2 * 3072 =
    // 7168 is where profile 3 starts. 144 header bytes plus five 6-character fields reach its
    // sixth elevation, which becomes "    x1".
    test::WriteFileText(scratch / "bad.dem", text.replace(1024 + 2 * 3072 + 144 + 5 * 6, 6, "    x1"));
    // Its northern neighbour: the same grid one grid height further north.
    for (TGroundPoint& corner : sample.Info.Corners)
        corner.North += sample.Rows() * sample.Info.Resolution[1];
    // The two files meet, so the forced merge gets as far as reading bad.dem's profiles.
    test::WriteFileText(scratch / "good.dem", FormatDEMText(sample));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"info", (scratch / "missing.dem").string()}, "Cannot open file "},
        {{"grid", (scratch / "short.dem").string()},
         "short.dem: the file ends at byte 9 inside record A (the map name)"},
        {{"grid", (scratch / "missing" / "7001CEL0.ddf").string()}, "Cannot open file "},
        {{"grid"}, "grid needs a FILE"},
        {{"info", Sample, "--yards"}, "unknown option '--yards'"},
        {{"merge", "--west-east", Sample, Sample}, "merge needs FILE0, FILE1 and OUT"},
        {{"merge", "--south-north", Sample, Sample, "o.dem", "--pan", "2"}, "--pan needs a number from 0 to 1"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        // Only regular files are read, and a pipe is never waited on.
        {{"info", (scratch / "pipe.dem").string()}, "pipe.dem: it is a pipe, not a regular file"},
        {{"grid", scratch.Path().string()}, ": it is a folder, not a regular file"},
        {{"info", (test::TestDataDir() / "sdts" / "7001IDEN.DDF").string()},
         "7001IDEN.DDF is not the cell module of an SDTS transfer: open 7001CEL0.DDF, the transfer's ????CEL?.DDF "
         "file"},
        {{"merge", "--south-north", "--force", "bad.dem", "good.dem", "o.dem"},
         "bad.dem, profile 3 (the block from byte 7168): 'x1' is not a valid integer value"},
        {{"info", "--meters=1", Sample}, "option '--meters' takes no value"},
        {{"grid", "-x.dem"}, "unknown option '-x.dem'"},
    };
    // Each failure must exit 1, print nothing on stdout and name its cause in the first line of
    // stderr. With no newline, substr keeps the whole text.
    for (const Case& c : cases) {
        const TRun run = RunCli(c.args, scratch);
        EXPECT_EQ(run.ExitCode, 1) << c.message << run.Err;
        EXPECT_TRUE(run.Out.empty()) << c.message;
        const std::string firstLine = run.Err.substr(0, run.Err.find('\n'));
        EXPECT_NE(firstLine.find(c.message), std::string::npos) << run.Err;
    }
}

TEST(Cli, AFailedWriteToTheOutputExitsOneWithAMessage)
{
    // Every write to /dev/full fails with "No space left on device".
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to stand in for a full disk";
    TTempDir scratch;
    // Each of these commands writes its result to standard output, which goes to /dev/full.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"grid", Sample}, {"grid", "--summary", Sample}, {"info", Sample}}) {
        const TRun run = RunCli(args, scratch, "/dev/full");
        EXPECT_EQ(run.ExitCode, 1) << args[1];
        ExpectOneErrorLine(run);
        EXPECT_THAT(run.Err, ::testing::HasSubstr("Cannot write the output: No space left on device"));
    }
}

TEST(Cli, ControlBytesFromFilesAreShownEscaped)
{
    TTempDir scratch;
    TDEMArray dem;
    LoadDEMFile(Sample, dem);
    // A title-setting sequence, a screen clear, a C1 CSI (U+009B) and a UTF-8 letter that stays.
    dem.Info.MapName = "EVIL\x1b]0;owned\x07 \x1b[2J \xc2\x9b"
                       "31m Montr\xc3\xa9"
                       "al";
    SaveDEMFile(scratch / "evil.dem", dem);
    const TRun info = RunCli({"info", "evil.dem"}, scratch);
    ASSERT_EQ(info.ExitCode, 0) << info.Err;
    // Each control byte prints as \xNN, including both bytes of the UTF-8 U+009B, while the two
    // bytes of é pass through raw.
    EXPECT_THAT(info.Out, ::testing::HasSubstr("Map Name:  EVIL\\x1b]0;owned\\x07 \\x1b[2J \\xc2\\x9b31m Montr\xc3\xa9"
                                               "al\n"));

    // A record A field holding an escape sequence fails to convert; the message quotes it.
    std::string text = ReadFileText(Sample);
    // The escape sequence overwrites the record A field at byte 144, so converting that field
    // fails.
    text.replace(144, 6, "\x1b[31m");
    test::WriteFileText(scratch / "bad.dem", text);
    const TRun bad = RunCli({"grid", "bad.dem"}, scratch);
    EXPECT_EQ(bad.ExitCode, 1);
    ExpectOneErrorLine(bad);
    EXPECT_THAT(bad.Err, ::testing::HasSubstr("'\\x1b[31m' is not a valid integer value"));

    // Across both runs, every byte shown must be a newline or at least 0x20. Bytes of 0x80 and up
    // pass, because c is compared as unsigned.
    for (const TRun* run : {&info, &bad})
        for (const char c : run->Out + run->Err)
            EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
}

TEST(Cli, DoubleDashEndsTheOptions)
{
    TTempDir scratch;
    // A file name beginning with '-' can be reached only after "--".
    std::filesystem::copy_file(Sample, scratch / "-x.dem");
    const TRun grid = RunCli({"grid", "--summary", "--", "-x.dem"}, scratch);
    ASSERT_EQ(grid.ExitCode, 0) << grid.Err;
    // The summary starts with the sample's grid size, 403,343.
    EXPECT_EQ(grid.Out.rfind("403,343\n", 0), 0u) << grid.Out;
    // After "--" even an option's spelling is a file name.
    const TRun info = RunCli({"info", "--", "-x.dem", "--meters"}, scratch);
    // "--meters" after "--" counts as a second file, so info refuses it.
    EXPECT_EQ(info.ExitCode, 1);
    EXPECT_THAT(info.Err, ::testing::HasSubstr("info takes one file"));
}

TEST(Cli, HelpForTheToolAndEachCommand)
{
    TTempDir scratch;
    // The tool and each of these commands must print usage text and exit 0.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"info", "--help"},
                                                 {"grid", "--help"},
                                                 {"merge", "--help"},
                                                 {"scene-info", "--help"}}) {
        const TRun run = RunCli(args, scratch);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out.rfind("Usage: korvela3d-cli", 0), 0u) << run.Out;
    }
}

// Every command the tool's help lists answers "COMMAND --help" with its own usage, and nothing
// else takes a command's place.
TEST(Cli, EveryListedCommandHasItsOwnHelp)
{
    TTempDir scratch;
    const TRun tool = RunCli({"--help"}, scratch);
    ASSERT_EQ(tool.ExitCode, 0);
    // Only the text from "Commands:" on is scanned.
    std::istringstream lines(tool.Out.substr(tool.Out.find("Commands:\n")));
    std::vector<std::string> names;
    // A command line starts with exactly two blanks, and the name runs to the next blank; "  info
    // Show ..." gives "info".
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 2 && line.rfind("  ", 0) == 0 && line[2] != ' ')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    // The help must list exactly ten commands.
    EXPECT_EQ(names.size(), 10u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const TRun run = RunCli({name, "--help"}, scratch);
        EXPECT_EQ(run.ExitCode, 0);
        // The usage line names the command followed by a blank, so one command's help cannot stand
        // in for another's.
        EXPECT_EQ(run.Out.rfind("Usage: korvela3d-cli " + name + " ", 0), 0u) << run.Out;
    }
    // A word that is not a command is refused even when --help follows it.
    const TRun unknown = RunCli({"usage", "--help"}, scratch);
    EXPECT_EQ(unknown.ExitCode, 1);
    EXPECT_THAT(unknown.Err, ::testing::HasSubstr("unknown command 'usage'"));
}

TEST(Cli, SceneInfoListsEveryObjectOnALine)
{
    TTempDir scratch;
    // The scene holds a top-level torus mesh and a frame with a soccer-ball mesh, saved both as
    // XML and as an X file.
    TGLBaseFrame base;
    TGLMesh& torus = *base.Meshes().NewMesh();
    BuildTestFigure(torus, stTorus);
    torus.SetName("Terrain Mesh");
    TGLFrame& frame = *base.Frames().Frame(base.Frames().NewFrame());
    BuildTestFigure(*frame.Meshes().NewMesh(), stSoccerBall);
    SaveXMLScene(base, scratch / "scene.txml");
    SaveXFile(base, scratch / "scene.x");

    const auto extents = [](const TGLObject& object) {
        const auto n = [](double v) { return FormatGeneral(v, 10, 1); };
        const Vector3D lo = object.GetExtentMin(), hi = object.GetExtentMax();
        return n(lo.x) + "," + n(lo.y) + "," + n(lo.z) + " " + n(hi.x) + "," + n(hi.y) + "," + n(hi.z);
    };
    // Extents are recalculated before the expected output is built from them.
    torus.RecalcExtents();
    frame.Meshes().Mesh(0)->RecalcExtents();
    TRun run = RunCli({"scene-info", "scene.txml"}, scratch);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // One tab-separated line per object: kind, owning frame, name, two counts, then the extents
    // from the lambda above. Top-level objects leave the frame column empty.
    EXPECT_EQ(run.Out, "mesh\t\tTerrain Mesh\t242\t726\t" + extents(torus) + "\nframe\t\tFrame-1\t180\t0\t" +
                           extents(frame) + "\nmesh\tFrame-1\tMesh-0\t180\t540\t" + extents(*frame.Meshes().Mesh(0)) +
                           "\n");
    run = RunCli({"scene-info", "scene.x"}, scratch);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // In the X file the space in the mesh name becomes an underscore.
    EXPECT_EQ(run.Out.rfind("mesh\t\tTerrain_Mesh\t242\t726\t-1.439239,", 0), 0u) << run.Out;
    // Only one object line comes out of the X file.
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1);
    // scene.obj was never written, so the run fails with a single error line.
    run = RunCli({"scene-info", "scene.obj"}, scratch);
    EXPECT_EQ(run.ExitCode, 1);
    ExpectOneErrorLine(run);
}

} // namespace
} // namespace kv
