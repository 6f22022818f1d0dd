#pragma once
// The rows of a PNG file before compression: the colour type that suits the picture, each
// row's samples in it, and the row filters.

#include "platform/Bitmap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

enum class TPNGColorType : uint8_t { Grey = 0, RGB = 2, Palette = 3 };

struct TPNGLayout {
    TPNGColorType Type = TPNGColorType::RGB;
    int BitDepth = 8;            // 1, 2, 4 or 8 (only palettes go below 8)
    std::vector<TColor> Palette; // the picture's colours, ascending, for TPNGColorType::Palette

    int SamplesPerPixel() const { return Type == TPNGColorType::RGB ? 3 : 1; }
    // Bytes of one row's samples, without the filter byte.
    size_t RowBytes(int32_t width) const;
    // Bytes from a sample to the same sample of the pixel on its left, at least 1 (PNG's "bpp").
    int FilterStride() const { return BitDepth < 8 ? 1 : SamplesPerPixel(); }
    // Palette pictures and packed pixels compress best unfiltered, grey and RGB through Paeth's filter.
    bool FilterRows() const { return Type != TPNGColorType::Palette; }
};

// The smallest layout that holds the picture's colours exactly: a palette of 1, 2, 4 or 8 bits
// when it has at most 16 colours, or greys only at 8 bits, or at most 256 colours; 8-bit RGB
// otherwise. Counts the colours on `threads` threads when the picture is large.
TPNGLayout ChoosePNGLayout(const TBitmap& bitmap, int threads);

// Colour look-ups go through a direct-mapped cache of this many bits of hash.
inline constexpr int kPNGColorCacheBits = 12;

// Writes rows of the bitmap as the layout's samples; one per thread (it keeps scratch space).
class TPNGRowMaker {
public:
    TPNGRowMaker(const TBitmap& bitmap, const TPNGLayout& layout);
    // Row y's samples into `out`, RowBytes(width) bytes.
    void Make(int32_t y, uint8_t* out);

private:
    uint8_t IndexOf(TColor color);

    const TBitmap& Bitmap_;
    const TPNGLayout& Layout_;
    std::vector<TColor> Colors_;
    std::vector<uint8_t> Indices_;
    std::array<uint64_t, 1024> Slots_{};                              // (colour + 1) << 8 | index, 0 for a free slot
    std::array<TColor, size_t(1) << kPNGColorCacheBits> CacheColors_; // a direct-mapped cache in front of Slots_
    std::array<uint8_t, size_t(1) << kPNGColorCacheBits> CacheIndices_{};
    bool FromIndices_ = false;                // an 8-bit picture, made through IndexSamples_
    std::array<uint8_t, 256> IndexSamples_{}; // the sample of each palette index
    // For 4-bit rows: the packed byte of each pair of indices (the left one in the low byte).
    std::vector<uint8_t> PairBytes_;
};

// Row y as colours, whatever the bitmap's pixel format.
void ReadColorRow(const TBitmap& bitmap, int32_t y, TColor* colors);

// Row y as red, green, blue bytes, whatever the bitmap's pixel format.
void ReadRGBRow(const TBitmap& bitmap, int32_t y, uint8_t* rgb);

// Writes the filter type byte and the filtered samples (1 + bytes in all) of `row`, whose row
// above is `above` (nullptr for the top row): Paeth's filter, or None. Paeth for every row made
// smaller files of maps and shaded pictures, faster, than choosing each row's filter by the least
// sum of magnitudes, libpng's way.
void FilterPNGRow(const uint8_t* row, const uint8_t* above, size_t bytes, int stride, bool paeth, uint8_t* out);

} // namespace kv
