// Windows of a raster: the decimation that fits a budget, the blocks of cells each grid cell
// stands for, the header of the box read, and the in-memory grid read through them.

#include "dem/RasterWindow.h"

#include "platform/KVError.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

constexpr TPixelBudget TopoBudget{1500, 1500 * 1500};

TEST(RasterWindow, FitsTheBudgetWithTheSmallestWholeStep)
{
    const struct {
        const char* Name;
        TCellBox Box;
        TPixelBudget Budget;
        int32_t Step, Cols, Rows;
    } cases[] = {
        {"fits as it is", {0, 0, 403, 343}, MapPixelBudget, 1, 403, 343},
        {"exactly the map's side and cells", {0, 0, 4096, 4096}, MapPixelBudget, 1, 4096, 4096},
        {"one column too wide", {0, 0, 4097, 10}, MapPixelBudget, 2, 2049, 5},
        {"20,000 square: 4000 x 4000 is 16 M", {0, 0, 20000, 20000}, MapPixelBudget, 5, 4000, 4000},
        {"too many cells though no side is too long", {0, 0, 4096, 4100}, MapPixelBudget, 2, 2048, 2050},
        {"a single long column", {0, 0, 1, 100000}, MapPixelBudget, 25, 1, 4000},
        {"a box away from the corner", {500, 700, 2001, 703}, TopoBudget, 2, 751, 2},
        {"a topo-sized box", {10, 10, 1510, 1510}, TopoBudget, 1, 1500, 1500},
        {"a 10,000 square into the topo grid", {0, 0, 10000, 10000}, TopoBudget, 7, 1429, 1429},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRasterWindow window = FitWindow(c.Box, c.Budget);
        EXPECT_EQ(window.Box, c.Box);
        EXPECT_EQ(window.Step, c.Step);
        EXPECT_EQ(window.Cols, c.Cols);
        EXPECT_EQ(window.Rows, c.Rows);
        EXPECT_EQ(window.Decimated(), c.Step > 1);
        if (c.Step > 1) { // one step less would not fit
            const int64_t cols = (c.Box.Width() + c.Step - 2) / (c.Step - 1);
            const int64_t rows = (c.Box.Height() + c.Step - 2) / (c.Step - 1);
            EXPECT_TRUE(cols > c.Budget.MaxSide || rows > c.Budget.MaxSide || cols * rows > c.Budget.MaxCells);
        }
    }
    EXPECT_EQ(FitWindow({5, 5, 5, 9}, MapPixelBudget).Cols, 0); // no cells, no window
}

// Every grid cell stands for a block of raster cells; the blocks tile the box without gaps or
// overlaps, and each is sampled at a cell inside it.
TEST(RasterWindow, BlocksTileTheBoxAndMapPixelsBackToCells)
{
    for (const TCellBox box : {TCellBox{0, 0, 4097, 3}, TCellBox{13, 7, 20013, 20007}, TCellBox{3, 1, 10, 9}}) {
        const TRasterWindow window = FitWindow(box, {7, 49});
        SCOPED_TRACE(std::to_string(box.Width()) + " x " + std::to_string(box.Height()));
        EXPECT_EQ(window.CellsUnder({0, 0, window.Cols, window.Rows}), box);
        for (int32_t c = 0; c < window.Cols; ++c) {
            const TCellBox block = window.CellsUnder({c, 0, c + 1, 1});
            EXPECT_EQ(block.C1, window.CellsUnder({c + 1, 0, c + 2, 1}).C0);
            EXPECT_GE(block.Width(), 1);
            EXPECT_LE(block.Width(), window.Step);
            EXPECT_GE(window.SourceColumn(c), block.C0);
            EXPECT_LT(window.SourceColumn(c), block.C1);
        }
        for (int32_t r = 0; r < window.Rows; ++r) {
            const TCellBox block = window.CellsUnder({0, r, 1, r + 1});
            EXPECT_LE(block.Height(), window.Step);
            EXPECT_GE(window.SourceRow(r), block.R0);
            EXPECT_LT(window.SourceRow(r), block.R1);
        }
    }
    // A selection of picture pixels maps to whole blocks: pixels 2..4 of a step-3 window.
    const TRasterWindow window = FitWindow({0, 0, 30, 30}, {10, 100});
    ASSERT_EQ(window.Step, 3);
    EXPECT_EQ(window.CellsUnder({2, 1, 5, 4}), (TCellBox{6, 3, 15, 12}));
}

TDEMInfo EdgeHeader(TDEMFormat format)
{
    TDEMInfo info;
    info.SourceFormat = format;
    info.Resolution = {10.0, 20.0, 1.0};
    // 100 columns by 50 rows: outer edges, or for USGS the outer cells' centres.
    const double east = format == dfUSGS ? 990.0 : 1000.0;
    const double north = format == dfUSGS ? 980.0 : 1000.0;
    info.Corners[cnSW] = {0.0, 0.0};
    info.Corners[cnNW] = {0.0, north};
    info.Corners[cnNE] = {east, north};
    info.Corners[cnSE] = {east, 0.0};
    info.ProfileCols = 100;
    info.ProfileRows = format == dfUSGS ? 1 : 50;
    return info;
}

TEST(RasterWindow, TheHeaderOfABoxPlacesItsCells)
{
    const struct {
        const char* Name;
        TDEMFormat Format;
        TRasterWindow Window;
        double West, South, East, North, X, Y;
    } cases[] = {
        {"edges, full resolution", dfGDAL, {{10, 5, 30, 25}, 20, 20, 1}, 100, 500, 300, 900, 10, 20},
        {"centres, full resolution", dfUSGS, {{10, 5, 30, 25}, 20, 20, 1}, 100, 500, 290, 880, 10, 20},
        {"edges, decimated by 4", dfGDAL, FitWindow({0, 0, 100, 50}, {25, 1000}), 0, 0, 1000, 1000, 40, 20 * 50.0 / 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDEMInfo info = WindowInfo(EdgeHeader(c.Format), 100, 50, c.Window);
        EXPECT_DOUBLE_EQ(info.Corners[cnSW].East, c.West);
        EXPECT_DOUBLE_EQ(info.Corners[cnSW].North, c.South);
        EXPECT_DOUBLE_EQ(info.Corners[cnNE].East, c.East);
        EXPECT_DOUBLE_EQ(info.Corners[cnNE].North, c.North);
        EXPECT_DOUBLE_EQ(info.Resolution[0], c.X);
        EXPECT_DOUBLE_EQ(info.Resolution[1], c.Y);
        EXPECT_EQ(info.ProfileCols, c.Window.Cols);
    }
    // The whole raster at full resolution keeps its header, USGS profile counts included.
    const TDEMInfo whole = WindowInfo(EdgeHeader(dfUSGS), 100, 50, {{0, 0, 100, 50}, 100, 50, 1});
    EXPECT_EQ(whole.ProfileRows, 1);
    EXPECT_DOUBLE_EQ(whole.Corners[cnNE].North, 980.0);
}

// An in-memory grid read through a window gives each grid cell the raster cell it is sampled
// from, rows kept from the south.
TEST(RasterWindow, AGridInMemoryReadsAnyWindow)
{
    TDEMArray dem;
    dem.SetSize(90, 60);
    for (int32_t c = 0; c < 90; ++c)
        for (int32_t r = 0; r < 60; ++r)
            dem.SetValue(c, r, c * 1000 + (59 - r)); // column, then the row from the north
    dem.SetValue(0, 59, VoidValue);
    dem.Info = EdgeHeader(dfGDAL);
    const std::unique_ptr<TRasterSource> source = GridRasterSource(dem);
    ASSERT_EQ(source->Cols(), 90);
    ASSERT_EQ(source->Rows(), 60);
    for (const TCellBox box : {TCellBox{0, 0, 90, 60}, TCellBox{5, 7, 85, 50}, TCellBox{0, 0, 2, 2}}) {
        for (const TPixelBudget budget : {TPixelBudget{100, 10000}, TPixelBudget{9, 81}}) {
            SCOPED_TRACE(std::to_string(box.C0) + "," + std::to_string(box.R0) + " budget " +
                         std::to_string(budget.MaxSide));
            const TRasterWindow window = FitWindow(box, budget);
            TDEMArray read;
            source->Read(window, read);
            ASSERT_EQ(read.Cols(), window.Cols);
            ASSERT_EQ(read.Rows(), window.Rows);
            int32_t low = INT32_MAX, high = INT32_MIN;
            for (int32_t c = 0; c < window.Cols; ++c)
                for (int32_t r = 0; r < window.Rows; ++r) {
                    const int32_t col = window.SourceColumn(c), row = window.SourceRow(r);
                    const int32_t expected = col == 0 && row == 0 ? VoidValue : col * 1000 + row;
                    ASSERT_EQ(read.GetValue(c, window.Rows - 1 - r), expected) << c << "," << r;
                    if (expected != VoidValue) {
                        low = std::min(low, expected);
                        high = std::max(high, expected);
                    }
                }
            EXPECT_EQ(read.Info.DataMin, low);
            EXPECT_EQ(read.Info.DataMax, high);
        }
    }
    TDEMArray read;
    EXPECT_THROW(source->Read({{80, 0, 91, 10}, 11, 10, 1}, read), EKorvelaError);
}

// "Edit" of a selection: the finest resolution that fits the topo grid, saying when it decimates.
TEST(RasterWindow, ASelectionIsReadAtTheFinestResolutionThatFits)
{
    TDEMArray dem;
    dem.SetSize(2000, 10);
    for (int32_t c = 0; c < 2000; ++c)
        for (int32_t r = 0; r < 10; ++r)
            dem.SetValue(c, r, c);
    dem.Info = EdgeHeader(dfGDAL);
    const std::unique_ptr<TRasterSource> source = GridRasterSource(dem);
    TDEMArray read;
    const TRasterWindow fits = source->ReadFitted({200, 2, 1700, 8}, TopoBudget, read);
    EXPECT_FALSE(fits.Decimated());
    EXPECT_EQ(read.Cols(), 1500);
    EXPECT_EQ(read.GetValue(0, 0), 200);
    const TRasterWindow wide = source->ReadFitted({0, 0, 2000, 10}, TopoBudget, read);
    EXPECT_TRUE(wide.Decimated());
    EXPECT_EQ(wide.Step, 2);
    EXPECT_EQ(read.Cols(), 1000);
    EXPECT_EQ(read.Rows(), 5);
    EXPECT_EQ(read.GetValue(999, 0), 1999);
    source->ReadBox({1990, 0, 2000, 10}, read);
    EXPECT_EQ(read.Cols(), 10);
    EXPECT_EQ(read.GetValue(0, 0), 1990);
}

} // namespace
} // namespace kv
