// "export" and "info" on rasters as a user runs them: the sample DEM out as GeoTIFF and back in.

#include "support/GDALFixtures.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

namespace kv {
namespace {

using test::TTempDir;

// Runs korvela3d-cli with `args`; stdout in `out`. Returns the exit code.
int RunTool(const std::string& args, const TTempDir& scratch, std::string& out)
{
    // Same pattern as the convert runner, but stdout is kept in out.txt and returned in `out`, and
    // stderr stays in err.txt for the caller to read. Returns 128 when the process did not exit
    // normally.
    const auto outFile = scratch / "out.txt";
    const std::string command = "XDG_CONFIG_HOME='" + scratch.Path().string() + "' '" KV_CLI_PATH "' " + args + " >'" +
                                outFile.string() + "' 2>'" + (scratch / "err.txt").string() + "' </dev/null";
    const int status = std::system(command.c_str());
    out = test::ReadFileText(outFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Takes the text before the first ':' of each line, stopping at the first empty line or the end of
// the text. For example, "Rows: 343" gives "Rows"; a line with no colon is kept whole.
std::vector<std::string> Labels(const std::string& infoText)
{
    std::vector<std::string> labels;
    std::istringstream lines(infoText);
    std::string line;
    while (std::getline(lines, line) && !line.empty())
        labels.push_back(line.substr(0, line.find(':')));
    return labels;
}

TEST(CLIExport, TheSampleDEMBecomesAGeoTIFFThatOpensLikeADEM)
{
    TTempDir scratch;
    const std::string sample = "'" + (test::SamplesDir() / "jacksboro.dem").string() + "'";
    const std::string tif = "'" + (scratch / "jacksboro.tif").string() + "'";
    std::string out;
    ASSERT_EQ(RunTool("export " + sample + " " + tif, scratch, out), 0) << test::ReadFileText(scratch / "err.txt");

    std::string demGrid, tifGrid;
    ASSERT_EQ(RunTool("grid " + sample, scratch, demGrid), 0);
    ASSERT_EQ(RunTool("grid " + tif, scratch, tifGrid), 0);
    // The tif's grid printout must equal the DEM's character for character.
    EXPECT_TRUE(tifGrid == demGrid);
    // The tif, read through the test's own GDAL fixture, must also give the DEM's grid text.
    EXPECT_TRUE(test::PeerGridText(scratch / "jacksboro.tif") == demGrid);

    std::string demInfo, tifInfo;
    ASSERT_EQ(RunTool("info --meters " + sample, scratch, demInfo), 0);
    ASSERT_EQ(RunTool("info --meters " + tif, scratch, tifInfo), 0);
    // Both info listings must carry the same labels in the same order; the values are checked line
    // by line below.
    EXPECT_EQ(Labels(tifInfo), Labels(demInfo));
    for (const char* line : {"Map Name: jacksboro\n", "Columns: 403\n", "High Point: 1076 M.\n", "Ground Ref: 0\n",
                             "Ground Units: Arc-Seconds\n", "Rows: 343\n", "Cols: 403\n"})
        EXPECT_NE(tifInfo.find(line), std::string::npos) << line << tifInfo;
}

TEST(CLIExport, AMalformedCommandLineIsRefused)
{
    TTempDir scratch;
    std::string out;
    // Covers no input or output, an input with no output, one argument too many, and an option
    // placed before the files. Each must exit with 1.
    for (const char* args : {"export", "export a.dem", "export a.dem b.tif c.tif", "export --fast a.dem b.tif"})
        EXPECT_EQ(RunTool(args, scratch, out), 1) << args;
}

TEST(CLIExport, ElevationFilesThatPointElsewhereAreRefusedAndNothingIsWritten)
{
    TTempDir scratch;
    // The file has a .dem name but holds a VRT description whose source is a file outside the
    // scratch folder.
    test::WriteFileText(scratch / "passwd.dem",
                        R"(<VRTDataset rasterXSize="16" rasterYSize="4"><VRTRasterBand dataType="Byte" band="1" )"
                        R"(subClass="VRTRawRasterBand"><SourceFilename relativeToVRT="0">/etc/passwd</SourceFilename>)"
                        R"(<LineOffset>16</LineOffset></VRTRasterBand></VRTDataset>)");
    struct TCase {
        const char* Name;
        std::string Input;
        const char* Message;
    } cases[] = {
        {"a .dem that is a VRT over a local file", test::ShellQuoted((scratch / "passwd.dem").string()),
         "passwd.dem: a VRT file; only elevation rasters are read"},
        {"GDAL's memory driver named as the input", "'MEM:::DATAPOINTER=0x10,PIXELS=16,LINES=4'",
         "Cannot open file MEM:::"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto tif = scratch / "out.tif";
        std::string out;
        // Any non-zero exit counts as a refusal; err.txt must then carry the case's reason, and no
        // output file may exist.
        EXPECT_NE(RunTool("export " + c.Input + " " + test::ShellQuoted(tif.string()), scratch, out), 0);
        const std::string err = test::ReadFileText(scratch / "err.txt");
        EXPECT_NE(err.find(c.Message), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(tif));
    }
}

} // namespace
} // namespace kv
