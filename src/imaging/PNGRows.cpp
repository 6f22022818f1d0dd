#include "PNGRows.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kv {

namespace {

constexpr size_t kMaxPaletteColors = 256;
constexpr size_t kSlotCount = 1024; // open addressing, at most a quarter full

size_t SlotOf(TColor color)
{
    return (color * 0x9E3779B1u) >> 22;
}

// The direct-mapped cache in front of the table: noisy pictures (shading) change colour from pixel
// to pixel, where one compare that nearly always holds beats a probe and a guess at the branch.
size_t CacheSlotOf(TColor color)
{
    return (color * 0x9E3779B1u) >> (32 - kPNGColorCacheBits);
}

// The distinct colours of some rows, up to one more than a palette holds.
class TColorCensus {
public:
    TColorCensus() { Cache_.fill(clNone); }

    // False once the colours are more than a palette holds.
    bool Add(TColor color)
    {
        TColor& cached = Cache_[CacheSlotOf(color)];
        if (cached == color)
            return true;
        cached = color;
        for (size_t slot = SlotOf(color);; slot = (slot + 1) % kSlotCount) {
            if (Slots_[slot] == color + 1)
                return true;
            if (Slots_[slot] == 0) {
                Slots_[slot] = color + 1;
                Colors_.push_back(color);
                return Colors_.size() <= kMaxPaletteColors;
            }
        }
    }
    bool Full() const { return Colors_.size() > kMaxPaletteColors; }
    const std::vector<TColor>& Colors() const { return Colors_; }

private:
    std::array<uint32_t, kSlotCount> Slots_{};
    std::vector<TColor> Colors_;
    std::array<TColor, size_t(1) << kPNGColorCacheBits> Cache_;
};

void CountRows(const TBitmap& bitmap, int32_t first, int32_t end, TColorCensus& census)
{
    std::vector<TColor> colors(size_t(bitmap.Width()));
    for (int32_t y = first; y < end; ++y) {
        ReadColorRow(bitmap, y, colors.data());
        for (TColor color : colors)
            if (!census.Add(color))
                return;
    }
}

// The colours of the palette entries an 8-bit picture uses: a count of its bytes, no colour lookups.
std::vector<TColor> IndexedPictureColors(const TBitmap& bitmap)
{
    std::array<bool, 256> used{};
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            used[row[x]] = true;
    }
    std::vector<TColor> colors;
    for (uint32_t index = 0; index < used.size(); ++index)
        if (used[index])
            colors.push_back(bitmap.ColorOfValue(index));
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    return colors;
}

// The picture's colours, or an empty list when it has more than a palette holds.
std::vector<TColor> PictureColors(const TBitmap& bitmap, int threads)
{
    if (bitmap.PixelFormat() == pf8bit)
        return IndexedPictureColors(bitmap);
    // Below a few hundred thousand pixels a thread costs more than it saves.
    const int64_t pixels = int64_t(bitmap.Width()) * bitmap.Height();
    const int32_t parts = int32_t(std::clamp<int64_t>(std::min<int64_t>(threads, pixels / 250000), 1, bitmap.Height()));
    std::vector<TColorCensus> censuses(static_cast<size_t>(parts));
    const auto count = [&](int32_t part) {
        CountRows(bitmap, int32_t(int64_t(bitmap.Height()) * part / parts),
                  int32_t(int64_t(bitmap.Height()) * (part + 1) / parts), censuses[size_t(part)]);
    };
    std::vector<std::thread> workers;
    for (int32_t part = 1; part < parts; ++part)
        workers.emplace_back(count, part);
    count(0);
    for (std::thread& worker : workers)
        worker.join();
    TColorCensus all;
    for (const TColorCensus& census : censuses) {
        if (census.Full())
            return {};
        for (TColor color : census.Colors())
            if (!all.Add(color))
                return {};
    }
    std::vector<TColor> colors = all.Colors();
    std::sort(colors.begin(), colors.end());
    return colors;
}

bool IsGrey(TColor color)
{
    return RedOf(color) == GreenOf(color) && GreenOf(color) == BlueOf(color);
}

// Paeth's predictor from the three neighbours; branch-free so that the loops over a row vectorise.
inline uint8_t Paeth(int left, int above, int aboveLeft)
{
    const int toLeft = std::abs(above - aboveLeft); // |estimate - left|, estimate = left + above - aboveLeft
    const int toAbove = std::abs(left - aboveLeft); // |estimate - above|
    const int toAboveLeft = std::abs(left + above - 2 * aboveLeft);
    const int aboveOrCorner = toAbove <= toAboveLeft ? above : aboveLeft;
    return uint8_t(toLeft <= toAbove && toLeft <= toAboveLeft ? left : aboveOrCorner);
}

// Packed pixels, the leftmost in the high bits of each byte; the last byte padded with 0.
void PackIndices(const uint8_t* indices, size_t width, int depth, uint8_t* out)
{
    const size_t perByte = size_t(8 / depth);
    for (size_t x = 0, i = 0; x < width; x += perByte, ++i) {
        unsigned byte = 0;
        for (size_t k = 0; k < perByte; ++k)
            byte = byte << depth | (x + k < width ? indices[x + k] : 0u);
        out[i] = uint8_t(byte);
    }
}

} // namespace

size_t TPNGLayout::RowBytes(int32_t width) const
{
    return (size_t(width) * size_t(SamplesPerPixel()) * size_t(BitDepth) + 7) / 8;
}

TPNGLayout ChoosePNGLayout(const TBitmap& bitmap, int threads)
{
    TPNGLayout layout;
    std::vector<TColor> colors = PictureColors(bitmap, threads);
    if (colors.empty())
        return layout;
    if (colors.size() > 16 && std::all_of(colors.begin(), colors.end(), IsGrey)) {
        layout.Type = TPNGColorType::Grey;
        return layout;
    }
    layout.Type = TPNGColorType::Palette;
    layout.BitDepth = colors.size() <= 2 ? 1 : colors.size() <= 4 ? 2 : colors.size() <= 16 ? 4 : 8;
    layout.Palette = std::move(colors);
    return layout;
}

void ReadColorRow(const TBitmap& bitmap, int32_t y, TColor* colors)
{
    const uint8_t* from = bitmap.ScanLine(y);
    const size_t width = size_t(bitmap.Width());
    if (bitmap.PixelFormat() == pf32bit) {
        // Whole words (blue in the low byte) with red and blue swapped: this loop vectorises.
        for (size_t x = 0; x < width; ++x) {
            uint32_t word = 0;
            std::memcpy(&word, from + 4 * x, 4);
            colors[x] = ((word >> 16) & 0xFFu) | (word & 0xFF00u) | ((word & 0xFFu) << 16);
        }
    } else if (bitmap.PixelFormat() == pf24bit) {
        for (size_t x = 0; x < width; ++x, from += 3)
            colors[x] = RGBColor(from[2], from[1], from[0]);
    } else if (bitmap.PixelFormat() == pf8bit) {
        // Through a table of all 256 indices: a drawn map is thousands of pixels a row.
        std::array<TColor, 256> table;
        for (uint32_t index = 0; index < table.size(); ++index)
            table[index] = bitmap.ColorOfValue(index);
        for (size_t x = 0; x < width; ++x)
            colors[x] = table[from[x]];
    } else {
        for (size_t x = 0; x < width; ++x)
            colors[x] = bitmap.GetPixel(int32_t(x), y);
    }
}

void ReadRGBRow(const TBitmap& bitmap, int32_t y, uint8_t* rgb)
{
    const uint8_t* from = bitmap.ScanLine(y);
    const size_t width = size_t(bitmap.Width());
    const TPixelFormat format = bitmap.PixelFormat();
    if (format == pf24bit || format == pf32bit) {
        const size_t step = format == pf32bit ? 4 : 3;
        for (size_t x = 0; x < width; ++x, from += step, rgb += 3) {
            rgb[0] = from[2];
            rgb[1] = from[1];
            rgb[2] = from[0];
        }
        return;
    }
    for (size_t x = 0; x < width; ++x, rgb += 3) {
        const TColor color = bitmap.GetPixel(int32_t(x), y);
        rgb[0] = RedOf(color);
        rgb[1] = GreenOf(color);
        rgb[2] = BlueOf(color);
    }
}

TPNGRowMaker::TPNGRowMaker(const TBitmap& bitmap, const TPNGLayout& layout)
    : Bitmap_(bitmap), Layout_(layout), Colors_(size_t(bitmap.Width())), Indices_(size_t(bitmap.Width()))
{
    CacheColors_.fill(clNone);
    for (size_t i = 0; i < layout.Palette.size(); ++i) {
        size_t slot = SlotOf(layout.Palette[i]);
        while (Slots_[slot] != 0)
            slot = (slot + 1) % kSlotCount;
        Slots_[slot] = uint64_t(layout.Palette[i] + 1) << 8 | i;
    }
    // An 8-bit picture's samples come from its indices through one table: the layout's palette
    // index of each entry's colour (its grey for grey rows); entries the layout lacks are unused.
    if (bitmap.PixelFormat() == pf8bit && layout.Type != TPNGColorType::RGB) {
        for (uint32_t index = 0; index < IndexSamples_.size(); ++index) {
            const TColor color = bitmap.ColorOfValue(index);
            if (layout.Type == TPNGColorType::Grey) {
                IndexSamples_[index] = RedOf(color);
            } else {
                const auto found = std::lower_bound(layout.Palette.begin(), layout.Palette.end(), color);
                IndexSamples_[index] =
                    found != layout.Palette.end() && *found == color ? uint8_t(found - layout.Palette.begin()) : 0;
            }
        }
        FromIndices_ = true;
        if (layout.Type == TPNGColorType::Palette && layout.BitDepth == 4) {
            PairBytes_.resize(size_t(1) << 16);
            for (size_t pair = 0; pair < PairBytes_.size(); ++pair)
                PairBytes_[pair] = uint8_t(IndexSamples_[pair & 0xFF] << 4 | IndexSamples_[pair >> 8]);
        }
    }
}

uint8_t TPNGRowMaker::IndexOf(TColor color)
{
    const size_t cacheSlot = CacheSlotOf(color);
    if (CacheColors_[cacheSlot] == color)
        return CacheIndices_[cacheSlot];
    size_t slot = SlotOf(color);
    while ((Slots_[slot] >> 8) != uint64_t(color) + 1)
        slot = (slot + 1) % kSlotCount; // the layout came from this picture: every colour is there
    CacheColors_[cacheSlot] = color;
    CacheIndices_[cacheSlot] = uint8_t(Slots_[slot] & 0xFF);
    return CacheIndices_[cacheSlot];
}

void TPNGRowMaker::Make(int32_t y, uint8_t* out)
{
    const size_t width = size_t(Bitmap_.Width());
    if (Layout_.Type == TPNGColorType::RGB) {
        ReadRGBRow(Bitmap_, y, out);
        return;
    }
    const int depth = Layout_.BitDepth;
    uint8_t* indices = depth == 8 || Layout_.Type == TPNGColorType::Grey ? out : Indices_.data();
    if (FromIndices_) {
        const uint8_t* row = Bitmap_.ScanLine(y);
        if (!PairBytes_.empty()) {
            // Two pixels a byte through one look-up of both indices; an odd last pixel pads with 0.
            const size_t pairs = width / 2;
            for (size_t i = 0; i < pairs; ++i)
                out[i] = PairBytes_[size_t(row[2 * i]) | size_t(row[2 * i + 1]) << 8];
            if (width % 2 != 0)
                out[pairs] = uint8_t(IndexSamples_[row[width - 1]] << 4);
            return;
        }
        for (size_t x = 0; x < width; ++x)
            indices[x] = IndexSamples_[row[x]];
        if (depth == 8)
            return;
        PackIndices(indices, width, depth, out);
        return;
    }
    ReadColorRow(Bitmap_, y, Colors_.data());
    if (Layout_.Type == TPNGColorType::Grey) {
        for (size_t x = 0; x < width; ++x)
            out[x] = RedOf(Colors_[x]);
        return;
    }
    for (size_t x = 0; x < width; ++x)
        indices[x] = IndexOf(Colors_[x]);
    if (depth == 8)
        return;
    PackIndices(indices, width, depth, out);
}

void FilterPNGRow(const uint8_t* row, const uint8_t* above, size_t bytes, int stride, bool paeth, uint8_t* out)
{
    if (!paeth) {
        out[0] = 0;
        std::memcpy(out + 1, row, bytes);
        return;
    }
    out[0] = 4;
    uint8_t* filtered = out + 1;
    const size_t left = size_t(stride) < bytes ? size_t(stride) : bytes;
    // The top row has zeros above it, where Paeth's predictor is the byte on the left.
    if (!above) {
        std::memcpy(filtered, row, left);
        for (size_t i = left; i < bytes; ++i)
            filtered[i] = uint8_t(row[i] - row[i - left]);
        return;
    }
    for (size_t i = 0; i < left; ++i)
        filtered[i] = uint8_t(row[i] - above[i]);
    for (size_t i = left; i < bytes; ++i)
        filtered[i] = uint8_t(row[i] - Paeth(row[i - left], above[i], above[i - left]));
}

} // namespace kv
