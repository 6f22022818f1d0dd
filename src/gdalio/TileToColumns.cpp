/*
 * Transposes a tile of row-major raster lines into column-major runs. With SSE2, each 4-by-4 block
 * goes through four loads and eight unpacks. Lines left over in a group of four columns, and
 * columns left over past the last group, are copied cell by cell by CopyColumnTail.
 */
#include "TileToColumns.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

namespace {

// Cells [firstLine, lines) of tile column k, one by one.
void CopyColumnTail(const int32_t* tile, int32_t stride, int32_t firstLine, int32_t lines, int32_t* column,
                    int32_t start, bool descending, int32_t k)
{
    // The index is computed in size_t, so line times stride cannot overflow int32 on large tiles.
    for (int32_t i = firstLine; i < lines; ++i) {
        const int32_t cell = tile[static_cast<size_t>(i) * static_cast<size_t>(stride) + static_cast<size_t>(k)];
        column[descending ? start - i : start + i] = cell;
    }
}

} // namespace

void TileToColumns(const int32_t* tile, int32_t stride, int32_t lines, int32_t width, int32_t* const* columns,
                   int32_t start, bool descending)
{
    int32_t k = 0;
#if defined(__SSE2__)
    // Loads are unaligned because a tile line need not start on a 16-byte boundary.
    const auto line = [tile, stride](int32_t i, int32_t column) {
        return _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(tile + static_cast<size_t>(i) * size_t(stride) + size_t(column)));
    };
    for (; k + 4 <= width; k += 4) {
        int32_t i = 0;
        for (; i + 4 <= lines; i += 4) {
            // Lines in the order their cells take in memory: a descending run holds line i + 3 first.
            const __m128i a = descending ? line(i + 3, k) : line(i, k);
            const __m128i b = descending ? line(i + 2, k) : line(i + 1, k);
            const __m128i c = descending ? line(i + 1, k) : line(i + 2, k);
            const __m128i d = descending ? line(i, k) : line(i + 3, k);
            // With a = (a0..a3), ab01 = (a0, b0, a1, b1) and cd01 = (c0, d0, c1, d1);
            // unpacklo_epi64 then gives (a0, b0, c0, d0), the four cells of column k in memory
            // order.
            const __m128i ab01 = _mm_unpacklo_epi32(a, b);
            const __m128i cd01 = _mm_unpacklo_epi32(c, d);
            const __m128i ab23 = _mm_unpackhi_epi32(a, b);
            const __m128i cd23 = _mm_unpackhi_epi32(c, d);
            const __m128i out[4] = {_mm_unpacklo_epi64(ab01, cd01), _mm_unpackhi_epi64(ab01, cd01),
                                    _mm_unpacklo_epi64(ab23, cd23), _mm_unpackhi_epi64(ab23, cd23)};
            // A descending run fills start - i down to start - i - 3, so its lowest address holds
            // line i + 3, the one loaded into `a`.
            const int32_t first = descending ? start - i - 3 : start + i;
            for (int32_t c4 = 0; c4 < 4; ++c4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(columns[k + c4] + first), out[c4]);
        }
        // The last lines % 4 lines of these four columns.
        for (int32_t c4 = 0; c4 < 4; ++c4)
            CopyColumnTail(tile, stride, i, lines, columns[k + c4], start, descending, k + c4);
    }
#endif
    // Columns past the last group of four, or every column when SSE2 is absent.
    for (; k < width; ++k)
        CopyColumnTail(tile, stride, 0, lines, columns[k], start, descending, k);
}

} // namespace kv
