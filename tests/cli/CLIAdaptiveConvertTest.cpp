// "convert --max-error / --triangles": a box of the sample's cells meshed adaptively into a
// printable STL solid, the measured errors in the output line.

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <sys/wait.h>

namespace kv {
namespace {

using test::TTempDir;

struct TRun {
    int Status = 0;
    std::string Out;
    std::string Err;
};

TRun Convert(const std::string& args, const TTempDir& scratch)
{
    const std::string command = "XDG_CONFIG_HOME='" + scratch.Path().string() + "' '" KV_CLI_PATH "' convert '" +
                                (test::SamplesDir() / "jacksboro.dem").string() + "' " + args + " >'" +
                                (scratch / "out.txt").string() + "' 2>'" + (scratch / "err.txt").string() +
                                "' </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128, test::ReadFileText(scratch / "out.txt"),
            test::ReadFileText(scratch / "err.txt")};
}

uint32_t TriangleCount(const std::string& stl)
{
    return uint8_t(stl[80]) | uint8_t(stl[81]) << 8 | uint8_t(stl[82]) << 16 | uint32_t(uint8_t(stl[83])) << 24;
}

TEST(CLIAdaptiveConvert, ABoxOfCellsBecomesASolidWithinTheErrorItReports)
{
    TTempDir scratch;
    const auto stl = scratch / "hills.stl";
    const TRun run = Convert("'" + stl.string() + "' --cells 100,50,300,200 --max-error 4 --meters", scratch);
    ASSERT_EQ(run.Status, 0) << run.Err;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.Out, match,
                                  std::regex(R"(of 200 x 150 cells, max error ([0-9.]+) M\., RMS ([0-9.]+) M\.)")))
        << run.Out;
    EXPECT_LE(std::stod(match[1].str()), 4.0);
    EXPECT_GT(std::stod(match[1].str()), 2.0);
    EXPECT_LT(std::stod(match[2].str()), std::stod(match[1].str()));
    const std::string bytes = test::ReadFileText(stl);
    ASSERT_GE(bytes.size(), 84u);
    EXPECT_EQ(bytes.size(), 84 + 50 * size_t(TriangleCount(bytes)));

    // The same limit in feet is a smaller one in metres: more triangles.
    const auto feet = scratch / "feet.stl";
    ASSERT_EQ(Convert("'" + feet.string() + "' --cells 100,50,300,200 --max-error 4 --feet", scratch).Status, 0);
    EXPECT_GT(TriangleCount(test::ReadFileText(feet)), TriangleCount(bytes));

    // A triangle count, over the whole raster.
    const TRun counted = Convert("'" + (scratch / "count.stl").string() + "' --triangles 5000 --meters", scratch);
    ASSERT_EQ(counted.Status, 0) << counted.Err;
    // The last insertion may add one triangle more than asked.
    EXPECT_TRUE(std::regex_search(counted.Out, std::regex(R"(\(500[01] adaptive surface triangles\) of 403 x 343 cells)")))
        << counted.Out;
}

TEST(CLIAdaptiveConvert, RefusesWhatItCannotDo)
{
    TTempDir scratch;
    const std::string stl = "'" + (scratch / "x.stl").string() + "'";
    struct TCase {
        const char* Name;
        std::string Args;
        const char* Message;
    };
    const TCase cases[] = {
        {"both limits", stl + " --max-error 2 --triangles 100", "one of --max-error M and --triangles N"},
        {"cells alone", stl + " --cells 0,0,10,10", "one of --max-error M and --triangles N"},
        {"a box of map pixels", stl + " --box 0,0,10,10 --max-error 2", "take --cells, not --box"},
        {"another format", "'" + (scratch / "x.obj").string() + "' --max-error 2", "written as .stl only"},
        {"three numbers", stl + " --cells 1,2,3 --max-error 2", "--cells needs C0,R0,C1,R1"},
        {"beyond the grid", stl + " --cells 0,0,404,10 --max-error 2", "within the 403 x 343 grid"},
        {"one row", stl + " --cells 0,5,10,6 --max-error 2", "at least 2 x 2 cells"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = Convert(c.Args, scratch);
        EXPECT_NE(run.Status, 0);
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    }
}

} // namespace
} // namespace kv
