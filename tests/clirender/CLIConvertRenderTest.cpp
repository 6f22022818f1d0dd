// "convert --render" with the adaptive mesh: the picture shows the terrain as the even grid of the
// same cells draws it (same place, same shape), not an empty view.

#include "imaging/ImageLib.h"
#include "support/CLIRunner.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kv {
namespace {

using test::TTempDir;

TEST(CLIConvertRender, TheAdaptiveTerrainDrawsLikeTheFullGrid)
{
    TTempDir scratch;
    const std::string sample = (test::SamplesDir() / "jacksboro.dem").string();
    TBitmap pictures[2];
    const char* limits[2][2] = {{"--max-error", "2"}, {"--budget", "1000"}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(limits[k][0]);
        const auto png = scratch / ("view" + std::to_string(k) + ".png");
        const test::TCLIRun run =
            test::RunCLI(KV_CLI_PATH,
                         {"convert", sample, (scratch / ("model" + std::to_string(k) + ".glb")).string(), "--cells",
                          "100,50,300,200", limits[k][0], limits[k][1], "--meters", "--render", png.string()},
                         scratch, {}, 120);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        EXPECT_NE(run.Out.find(png.string() + ": the rendered scene"), std::string::npos) << run.Out;
        LoadImageFile(pictures[k], png);
        ASSERT_EQ(pictures[k].Width(), 1024);
        ASSERT_EQ(pictures[k].Height(), 768);
    }
    int64_t drawn = 0, different = 0;
    for (int32_t y = 0; y < 768; ++y)
        for (int32_t x = 0; x < 1024; ++x) {
            const TColor a = pictures[0].GetPixel(x, y), b = pictures[1].GetPixel(x, y);
            drawn += a != 0;
            const auto channel = [](TColor c, int shift) { return int((c >> shift) & 0xFF); };
            for (int shift : {0, 8, 16})
                if (std::abs(channel(a, shift) - channel(b, shift)) > 40) {
                    ++different;
                    break;
                }
        }
    EXPECT_GT(drawn, 1024 * 768 / 10);
    // Within 2 m of every cell: only shading details differ.
    EXPECT_LT(different, 1024 * 768 / 50);
}

} // namespace
} // namespace kv
