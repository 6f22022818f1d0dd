/*
 * Checks TileToColumns, which copies lines from a row-major tile, Stride values apart, into one
 * array per tile column, so that tile value i * Stride + k lands in column k at place start + i,
 * or start − i when descending. Every count of lines and every width from 0 to 9 is tried in both
 * directions. A margin of sentinel values around the run shows that nothing outside it is written.
 */
#include "gdalio/TileToColumns.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {
namespace {

// Every size around the four-by-four blocks, both directions: each cell lands where the plain
// definition puts it, and nothing outside the run is touched.
TEST(TileToColumns, EveryCellLandsInItsColumnAtItsLine)
{
    constexpr int32_t Stride = 12;
    constexpr int32_t Margin = 3;
    constexpr int32_t Untouched = -7;
    for (const bool descending : {false, true})
        for (int32_t lines = 0; lines <= 9; ++lines)
            for (int32_t width = 0; width <= 9; ++width) {
                SCOPED_TRACE(testing::Message()
                             << lines << " lines of " << width << (descending ? ", descending" : ""));
                std::vector<int32_t> tile(size_t(lines) * Stride);
                for (size_t i = 0; i < tile.size(); ++i)
                    tile[i] = int32_t(i);
                // Margin places of Untouched on each side of the run, so a write one place too
                // early or too late shows up.
                const int32_t length = lines + 2 * Margin;
                std::vector<std::vector<int32_t>> grid(size_t(width), std::vector<int32_t>(size_t(length), Untouched));
                std::vector<int32_t*> columns;
                for (std::vector<int32_t>& column : grid)
                    columns.push_back(column.data());
                const int32_t start = descending ? Margin + lines - 1 : Margin;
                TileToColumns(tile.data(), Stride, lines, width, columns.data(), start, descending);
                for (int32_t k = 0; k < width; ++k)
                    for (int32_t at = 0; at < length; ++at) {
                        const int32_t i = descending ? start - at : at - start;
                        const int32_t expected = i >= 0 && i < lines ? i * Stride + k : Untouched;
                        ASSERT_EQ(grid[size_t(k)][size_t(at)], expected) << "column " << k << ", place " << at;
                    }
            }
}

} // namespace
} // namespace kv
