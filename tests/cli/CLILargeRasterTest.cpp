// info and map of a raster far larger than the map shows: the tool reads only as far as it
// needs, so its memory stays far below the raster's whole grid.

#include "PNGPicture.h"
#include "support/LimitedRun.h"
#include "support/TestData.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <fstream>

namespace kv {
namespace {

using test::TTempDir;

// 12,000 x 12,000 16-bit cells (a whole grid of 576 MB), tiled; only the northern band of
// blocks is written (a slope west to east), the rest left sparse, and the file padded so its
// bytes could justify the whole grid.
void WriteLargeRaster(const std::filesystem::path& file)
{
    constexpr int Side = 12000;
    constexpr int Band = 256;
    GDALAllRegister();
    const char* options[] = {"TILED=YES", "SPARSE_OK=TRUE", "COMPRESS=DEFLATE", nullptr};
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), Side, Side, 1, GDT_Int16, const_cast<char**>(options));
    ASSERT_NE(dataset, nullptr);
    double gt[6] = {500000.0, 10.0, 0.0, 4500000.0, 0.0, -10.0};
    GDALSetGeoTransform(dataset, gt);
    std::vector<int16_t> cells(size_t{Side} * Band);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<int16_t>(100 + (i % Side) / 10);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Write, 0, 0, Side, Band, cells.data(), Side, Band,
                           GDT_Int16, 0, 0),
              CE_None);
    GDALClose(dataset);
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(200 << 10, '\0');
}

TEST(CLILargeRaster, InfoAndMapReadOnlyWhatTheyNeed)
{
    TTempDir work;
    TTempDir settings;
    WriteLargeRaster(work / "large.tif");
    const test::TRunLimits limits{4096, 120};

    const test::TLimitedRun info =
        test::RunLimited(KV_CLI_PATH, {"info", "large.tif"}, work.Path(), settings.Path(), limits);
    EXPECT_EQ(info.ExitCode, 0) << info.Err;
    EXPECT_NE(info.Out.find("Min Elevation: 0"), std::string::npos) << info.Out; // the sparse blocks
    EXPECT_NE(info.Out.find("Max Elevation: 1299"), std::string::npos) << info.Out;
    EXPECT_LT(info.PeakResidentMB, 300) << "the whole grid alone is 576 MB";

    const test::TLimitedRun map = test::RunLimited(KV_CLI_PATH, {"map", "large.tif", "large.png", "--colored"},
                                                   work.Path(), settings.Path(), limits);
    EXPECT_EQ(map.ExitCode, 0) << map.Err;
    EXPECT_NE(map.Err.find("one pixel of the map shows 3 x 3 cells of the 12000 x 12000 raster"), std::string::npos)
        << map.Err;
    EXPECT_LT(map.PeakResidentMB, 450) << "the whole grid alone is 576 MB";
    const test::TPicture picture = test::ReadPNG(work / "large.png");
    EXPECT_EQ(picture.Width, 4000 + 4);
    EXPECT_EQ(picture.Height, 4000 + 4);
    // The slope's band is coloured along its length; the sparse blocks below it are one colour.
    EXPECT_NE(picture.Pixel(10, 10), picture.Pixel(3990, 10));
    EXPECT_EQ(picture.Pixel(10, 2000), picture.Pixel(3990, 3990));
}

} // namespace
} // namespace kv
