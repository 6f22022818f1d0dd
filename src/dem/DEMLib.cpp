/*
 * Holds the grid's storage and the header helpers. T2DIntArray resizes by building a new
 * column-major block and swapping it in, copying the overlap of the old and new sizes.
 * CheckGridSize refuses a size before anything is allocated, throwing EKorvelaError for negative
 * counts, counts past the int32 index range, or bytes beyond the available memory.
 */
#include "dem/DEMLib.h"

#include "platform/HugePages.h"
#include "platform/KVError.h"
#include "platform/MemoryStatus.h"
#include "platform/Units.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kv {

T2DIntArray::T2DIntArray(int32_t cols, int32_t rows)
{
    SetSize(cols, rows);
}

void T2DIntArray::SetSize(int32_t cols, int32_t rows)
{
    Resize(cols, rows, true);
}

void T2DIntArray::SetSize(int32_t cols, int32_t rows, TForOverwrite)
{
    Resize(cols, rows, false);
}

void T2DIntArray::Resize(int32_t cols, int32_t rows, bool keep)
{
    cols = std::max(cols, 0);
    // A grid without columns also has no rows, so Resize(0, 7) gives a 0 x 0 grid.
    rows = cols == 0 ? 0 : std::max(rows, 0);
    if (cols == Cols_ && rows == Rows_)
        return;
    const size_t count = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    // The new cells are built apart from Cells_, so a std::bad_alloc from reserve or resize leaves
    // the array unchanged.
    decltype(Cells_) cells;
    cells.reserve(count);
    PreferHugePages(cells.data(), count * sizeof(int32_t));
    if (!keep) {
        cells.resize(count);
    } else {
        cells.resize(count, 0);
        const int32_t keepCols = std::min(cols, Cols_);
        const int32_t keepRows = std::min(rows, Rows_);
        // Column(c) still uses the old Rows_ as its stride, while the target uses the new one. For
        // example, going from 3x4 to 2x6 copies old cells 4..7 to new cells 6..9, and new rows 4
        // and 5 of that column stay 0.
        for (int32_t c = 0; c < keepCols; ++c) {
            const int32_t* from = Column(c);
            std::copy(from, from + keepRows, cells.data() + static_cast<size_t>(c) * static_cast<size_t>(rows));
        }
    }
    // The sizes are updated only after the copy, which needs the old ones.
    Cells_.swap(cells);
    Cols_ = cols;
    Rows_ = rows;
}

double ElevationInMeters(const TDEMInfo& info, double elevation)
{
    return info.ElevUnits == ucFeet ? elevation * MetersPerFoot : elevation;
}

int64_t GridColumns(const TDEMInfo& info)
{
    if (info.SourceFormat == dfSDTS || info.SourceFormat == dfGDAL)
        return info.ProfileCols;
    return int64_t{info.ProfileRows} * int64_t{info.ProfileCols};
}

void CheckGridSize(int64_t cols, int64_t rows, const std::string& what)
{
    constexpr int64_t maxIndex = std::numeric_limits<int32_t>::max();
    if (cols < 0 || rows < 0)
        throw EKorvelaError(what + " has an invalid grid size: " + std::to_string(cols) + " columns by " +
                            std::to_string(rows) + " rows");
    if (cols > maxIndex || rows > maxIndex)
        throw EKorvelaError(what + " is too large: " + std::to_string(cols) + " columns by " + std::to_string(rows) +
                            " rows");
    // The product is taken in long double so that large column and row counts cannot overflow.
    const long double bytes = static_cast<long double>(cols) * static_cast<long double>(rows) * sizeof(int32_t);
    const uint64_t available = AvailableMemoryBytes();
    if (bytes > static_cast<long double>(available) ||
        bytes > static_cast<long double>(std::numeric_limits<size_t>::max() / 2))
        throw EKorvelaError(what + " needs " + std::to_string(static_cast<uint64_t>(bytes / (1024.0L * 1024.0L))) +
                            " MiB for its grid of " + std::to_string(cols) + " by " + std::to_string(rows) +
                            " cells, more than the " + std::to_string(available / (1024 * 1024)) + " MiB available");
}

} // namespace kv
