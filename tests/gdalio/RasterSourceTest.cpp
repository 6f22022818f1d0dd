// Rasters read a window at a time: any box at full resolution or decimated (from the file's
// overviews where it has them) gives the cells the whole read holds; the header alone opens
// rasters whose whole grid is refused, and the refusal says which limit refused it.

#include "gdalio/GDALReader.h"

#include "gdalio/KVElevationFile.h"
#include "platform/MemoryStatus.h"
#include "support/GDALFixtures.h"
#include "support/LimitedRun.h"
#include "support/TestData.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace kv {
namespace {

using test::TRasterFixture;
using test::TTempDir;

// A raster of `cols` x `rows` cells whose every cell differs; line 0 the first in the file.
TRasterFixture Numbered(int32_t cols, int32_t rows)
{
    TRasterFixture s;
    s.Cols = cols;
    s.Rows = rows;
    s.Type = GDT_Int16;
    s.CRS = "EPSG:32617";
    s.GeoTransform = {700000.0, 30.0, 0.0, 4000000.0, 0.0, -30.0};
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < cols; ++x)
            s.Values.push_back(x + 100 * y);
    return s;
}

// The cell of `dem` at column `col` from the west and row `row` from the north.
int32_t At(const TDEMArray& dem, int32_t col, int32_t row)
{
    return dem.GetValue(col, dem.Rows() - 1 - row);
}

TEST(RasterSource, EveryWindowHoldsTheCellsOfTheWholeRead)
{
    TRasterFixture southUp = Numbered(48, 36);
    southUp.GeoTransform = {700000.0, 30.0, 0.0, 3998920.0, 0.0, 30.0};
    TRasterFixture westward = Numbered(48, 36);
    westward.GeoTransform = {701440.0, -30.0, 0.0, 4000000.0, 0.0, -30.0};
    TRasterFixture scaled = Numbered(48, 36);
    scaled.Type = GDT_Float32;
    scaled.Scale = 0.5;
    scaled.Offset = 10.0;
    scaled.HasNoData = true;
    scaled.NoData = 1717.0; // column 17 of line 17
    TRasterFixture withNoData = Numbered(48, 36);
    withNoData.HasNoData = true;
    withNoData.NoData = 0.0; // the north-west cell, the lowest
    TRasterFixture tiled = Numbered(48, 36);
    tiled.Options = {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16", "COMPRESS=DEFLATE"};
    const struct {
        const char* Name;
        TRasterFixture Raster;
    } cases[] = {
        {"north up, eastward", Numbered(48, 36)},
        {"south up", southUp},
        {"westward", westward},
        {"scaled, with nodata", scaled},
        {"whole numbers with nodata", withNoData},
        {"tiled blocks", tiled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir folder;
        test::WriteRaster(folder / "r.tif", c.Raster);
        TDEMArray whole;
        LoadGDALFile(folder / "r.tif", whole);
        const std::unique_ptr<TRasterSource> raster = OpenGDALRaster(folder / "r.tif");
        ASSERT_EQ(raster->Cols(), 48);
        ASSERT_EQ(raster->Rows(), 36);
        const auto [low, high] = raster->Range();
        EXPECT_EQ(low, whole.Info.DataMin);
        EXPECT_EQ(high, whole.Info.DataMax);

        // The whole raster, a box, and the whole decimated by 3 (16 x 12 cells).
        for (const TRasterWindow& window :
             {TRasterWindow{{0, 0, 48, 36}, 48, 36, 1}, TRasterWindow{{5, 4, 41, 30}, 36, 26, 1},
              FitWindow({0, 0, 48, 36}, {16, 1000})}) {
            SCOPED_TRACE(std::to_string(window.Cols) + " x " + std::to_string(window.Rows));
            TDEMArray read;
            raster->Read(window, read);
            ASSERT_EQ(read.Cols(), window.Cols);
            ASSERT_EQ(read.Rows(), window.Rows);
            int differences = 0;
            for (int32_t c = 0; c < window.Cols; ++c)
                for (int32_t r = 0; r < window.Rows; ++r)
                    differences += At(read, c, r) != At(whole, window.SourceColumn(c), window.SourceRow(r));
            EXPECT_EQ(differences, 0);
            EXPECT_EQ(read.Info.Corners[cnSW].East, WindowInfo(whole.Info, 48, 36, window).Corners[cnSW].East);
            EXPECT_EQ(read.Info.Corners[cnNE].North, WindowInfo(whole.Info, 48, 36, window).Corners[cnNE].North);
        }
        TDEMArray read;
        raster->Read({{0, 0, 48, 36}, 48, 36, 1}, read);
        for (int corner = cnSW; corner <= cnSE; ++corner) {
            EXPECT_EQ(read.Info.Corners[corner].East, whole.Info.Corners[corner].East);
            EXPECT_EQ(read.Info.Corners[corner].North, whole.Info.Corners[corner].North);
        }
        EXPECT_EQ(read.Info.Resolution, whole.Info.Resolution);
        EXPECT_EQ(read.Info.DataMin, whole.Info.DataMin);
        EXPECT_EQ(read.Info.DataMax, whole.Info.DataMax);
        EXPECT_THROW(raster->Read({{40, 0, 49, 36}, 9, 36, 1}, read), EKorvelaError);
    }
}

// A checkerboard of 0 and 100 whose overview averages each 2 x 2 block to 50: a read decimated
// by 2 comes from the overview, a full read from the cells.
TEST(RasterSource, DecimatedReadsComeFromTheFilesOverviews)
{
    TTempDir folder;
    TRasterFixture s = Numbered(64, 64);
    s.Options = {"TILED=YES", "BLOCKXSIZE=32", "BLOCKYSIZE=32"};
    for (size_t i = 0; i < s.Values.size(); ++i)
        s.Values[i] = ((i % 64) + (i / 64)) % 2 == 0 ? 0.0 : 100.0;
    test::WriteRaster(folder / "board.tif", s);
    GDALDatasetH dataset = GDALOpen((folder / "board.tif").c_str(), GA_Update);
    ASSERT_NE(dataset, nullptr);
    int factor = 2;
    ASSERT_EQ(GDALBuildOverviews(dataset, "AVERAGE", 1, &factor, 0, nullptr, nullptr, nullptr), CE_None);
    GDALClose(dataset);

    const std::unique_ptr<TRasterSource> raster = OpenGDALRaster(folder / "board.tif");
    TDEMArray read;
    const TRasterWindow half = FitWindow(raster->Whole(), {32, 1024});
    ASSERT_EQ(half.Step, 2);
    raster->Read(half, read);
    EXPECT_EQ(read.Info.DataMin, 50);
    EXPECT_EQ(read.Info.DataMax, 50);
    raster->Read({raster->Whole(), 64, 64, 1}, read);
    EXPECT_EQ(read.Info.DataMin, 0);
    EXPECT_EQ(read.Info.DataMax, 100);
}

// A tiled GeoTIFF of `side` x `side` cells none of whose blocks is written (a few KB), padded
// with `padding` bytes after its end.
void WriteSparse(const std::filesystem::path& file, int32_t side, uint64_t padding)
{
    GDALAllRegister();
    const char* options[] = {"TILED=YES", "SPARSE_OK=TRUE", "COMPRESS=DEFLATE", "BIGTIFF=YES", nullptr};
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("GTiff"), file.c_str(), side, side, 1, GDT_Int16, const_cast<char**>(options));
    ASSERT_NE(dataset, nullptr);
    double gt[6] = {500000.0, 1.0, 0.0, 4500000.0, 0.0, -1.0};
    GDALSetGeoTransform(dataset, gt);
    GDALClose(dataset);
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(padding, '\0');
}

TEST(RasterSource, TheHeaderAloneOpensWhatAWholeReadRefuses)
{
    TTempDir folder;
    WriteSparse(folder / "sparse.tif", 30000, 0);
    TDEMArray dem;
    try {
        LoadElevationFile(folder / "sparse.tif", dem);
        ADD_FAILURE() << "a 900 M-cell grid read from a few KB";
    } catch (const EKorvelaError& error) {
        EXPECT_NE(std::string(error.what()).find("declares 30000 by 30000 cells, more than its"), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("compression packs at most 1024 cells into a byte"), std::string::npos)
            << error.what();
    }
    const std::unique_ptr<TRasterSource> raster = OpenElevationRaster(folder / "sparse.tif");
    EXPECT_EQ(raster->Cols(), 30000);
    raster->Read({{100, 200, 164, 250}, 64, 50, 1}, dem);
    EXPECT_EQ(dem.Cols(), 64);
    EXPECT_EQ(dem.Info.DataMax, 0);
    const TRasterWindow fitted = FitWindow(raster->Whole(), {300, 90000});
    EXPECT_EQ(fitted.Step, 100);
    raster->Read(fitted, dem);
    EXPECT_EQ(dem.Cols(), 300);
    EXPECT_DOUBLE_EQ(dem.Info.Resolution[0], 100.0);
    // Blocks that all hold data are held to the file's bytes for windows too: one-bit cells of one
    // value, deflated, pack thousands of cells into a byte, and every block would be decoded.
    const auto flat = folder / "flat.tif";
    {
        const char* options[] = {"TILED=YES", "NBITS=1", "COMPRESS=DEFLATE", "ZLEVEL=9", nullptr};
        GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), flat.c_str(), 4096, 4096, 1, GDT_Byte,
                                          const_cast<char**>(options));
        ASSERT_NE(dataset, nullptr);
        double gt[6] = {500000.0, 1.0, 0.0, 4500000.0, 0.0, -1.0};
        GDALSetGeoTransform(dataset, gt);
        ASSERT_EQ(GDALFillRaster(GDALGetRasterBand(dataset, 1), 1.0, 0.0), CE_None);
        GDALClose(dataset);
    }
    try {
        OpenElevationRaster(flat);
        ADD_FAILURE() << "opened";
    } catch (const EKorvelaError& error) {
        EXPECT_NE(std::string(error.what()).find("flat.tif declares 16777216 cells in blocks that hold data"),
                  std::string::npos)
            << error.what();
    }
}

// A raster whose bytes could justify its grid but whose grid is more than twice the available
// memory is refused before anything is allocated, saying so; its windows still read. In a child
// whose address space stays near the parent's, so a failed refusal cannot take the machine.
TEST(RasterSource, AGridBeyondTheAvailableMemoryIsRefusedByThatLimit)
{
    TTempDir folder;
    const double cells = 2.0 * static_cast<double>(AvailableMemoryBytes()) / sizeof(int32_t);
    const auto side = static_cast<int32_t>(std::min(std::ceil(std::sqrt(cells)), 2147483647.0));
    WriteSparse(folder / "big.tif", side, static_cast<uint64_t>(cells / 1024.0) + (1 << 20));
    const test::TChildOutcome whole = test::RunInLimitedChild(
        [&] {
            TDEMArray dem;
            LoadElevationFile(folder / "big.tif", dem);
            return std::string("loaded");
        },
        uint64_t{256} << 20, 60);
    EXPECT_EQ(whole.Exit, 1) << whole.Text;
    EXPECT_NE(whole.Text.find("MiB for its grid of " + std::to_string(side) + " by"), std::string::npos) << whole.Text;
    EXPECT_NE(whole.Text.find("MiB available"), std::string::npos) << whole.Text;

    const test::TChildOutcome window = test::RunInLimitedChild(
        [&] {
            const std::unique_ptr<TRasterSource> raster = OpenElevationRaster(folder / "big.tif");
            TDEMArray dem;
            raster->Read(FitWindow(raster->Whole(), {512, 512 * 512}), dem);
            return std::to_string(dem.Cols()) + " x " + std::to_string(dem.Rows());
        },
        uint64_t{256} << 20, 60);
    EXPECT_EQ(window.Exit, 0) << window.Text;
    const TRasterWindow expected = FitWindow({0, 0, side, side}, {512, 512 * 512});
    EXPECT_EQ(window.Text, std::to_string(expected.Cols) + " x " + std::to_string(expected.Rows));
}

} // namespace
} // namespace kv
