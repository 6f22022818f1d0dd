// The pictures the tool draws show the whole terrain: a border of background on every side, the
// terrain reaching close to it (neither cut off nor tiny), in every view and every frame of a turn.

#include "imaging/PNGReader.h"
#include "platform/FileIO.h"
#include "support/CLIRunner.h"
#include "support/FFmpegPeer.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace kv {
namespace {

using test::TTempDir;

const std::string Sample = (test::SamplesDir() / "jacksboro.dem").string();

// Where the picture is not background (black, give or take the movie codec's noise).
struct TFootprint {
    int Left, Top, Right, Bottom; // inclusive; Right < Left when nothing is drawn
};

TFootprint FootprintOf(int width, int height, const std::function<int(int x, int y)>& brightest)
{
    TFootprint f{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (brightest(x, y) > 40) {
                f.Left = std::min(f.Left, x);
                f.Right = std::max(f.Right, x);
                f.Top = std::min(f.Top, y);
                f.Bottom = std::max(f.Bottom, y);
            }
    return f;
}

// Background on the outermost 2 % of every side; returns the larger of the shares of the
// width and of the height the terrain spans.
double ExpectInside(const TFootprint& f, int width, int height)
{
    EXPECT_GE(f.Right, f.Left) << "nothing drawn";
    EXPECT_GT(f.Left, width / 50);
    EXPECT_LT(f.Right, width - 1 - width / 50);
    EXPECT_GT(f.Top, height / 50);
    EXPECT_LT(f.Bottom, height - 1 - height / 50);
    return std::max(double(f.Right - f.Left + 1) / width, double(f.Bottom - f.Top + 1) / height);
}

TEST(CLIRenderFit, ConvertRendersTheWholeTerrainInEveryView)
{
    TTempDir scratch;
    for (const char* view : {"", "front", "oblique", "top"}) {
        SCOPED_TRACE(*view ? view : "default");
        const auto picture = scratch / "terrain.png";
        std::vector<std::string> args{
            "convert",  Sample,          "--box", "20,20,380,300", "--budget", "20", (scratch / "terrain.stl").string(),
            "--render", picture.string()};
        if (*view)
            args.insert(args.end(), {"--view", view});
        const test::TCLIRun run = test::RunCLI(KV_CLI_PATH, args, scratch, {}, 120);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        TBitmap bitmap;
        const std::vector<char> data = ReadWholeFile(picture);
        ReadPNG({reinterpret_cast<const uint8_t*>(data.data()), data.size()}, bitmap);
        const TFootprint f = FootprintOf(bitmap.Width(), bitmap.Height(), [&](int x, int y) {
            const TColor c = bitmap.GetPixel(x, y);
            return std::max({int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)});
        });
        // Not tiny: it reaches close to the margin.
        EXPECT_GT(ExpectInside(f, bitmap.Width(), bitmap.Height()), 0.8);
    }
    const test::TCLIRun bad = test::RunCLI(KV_CLI_PATH,
                                           {"convert", Sample, "--box", "20,20,380,300", (scratch / "t.stl").string(),
                                            "--render", (scratch / "t.png").string(), "--view", "side"},
                                           scratch);
    EXPECT_NE(bad.ExitCode, 0);
    EXPECT_THAT(bad.Err, ::testing::HasSubstr("--view takes front, oblique or top"));
}

TEST(CLIRenderFit, SpinKeepsTheTerrainInsideEveryFrameAndReportsTheSizeWritten)
{
    if (const std::string missing = test::FFmpegMissingReason(); !missing.empty())
        GTEST_SKIP() << missing;
    TTempDir scratch;
    const auto file = scratch / "turn.avi";
    const test::TCLIRun run = test::RunCLI(KV_CLI_PATH,
                                           {"spin", Sample, file.string(), "--box", "20,20,380,300", "--budget", "10",
                                            "--frames", "8", "--size", "323x241"},
                                           scratch, {}, 120);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // MS Video 1 works in blocks of 4 pixels.
    EXPECT_THAT(run.Out, ::testing::HasSubstr("8 frames of 320 x 240"));
    const test::TProbedMovie probed = test::ProbeMovie(file);
    ASSERT_EQ(probed.Width, 320);
    ASSERT_EQ(probed.Height, 240);
    // Inside every frame; as large as that allows in the frame that needs the most room.
    double largest = 0;
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const std::vector<uint8_t> rgb = test::DecodeFrame(file, frame, "rgb24", scratch.Path());
        ASSERT_EQ(rgb.size(), size_t(320 * 240 * 3));
        const TFootprint f = FootprintOf(320, 240, [&](int x, int y) {
            const uint8_t* p = &rgb[size_t(y * 320 + x) * 3];
            return int(std::max({p[0], p[1], p[2]}));
        });
        largest = std::max(largest, ExpectInside(f, 320, 240));
    }
    EXPECT_GT(largest, 0.8);
}

} // namespace
} // namespace kv
