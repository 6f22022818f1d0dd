/*
 * Holds the pixel storage of TBitmap and the conversions between colours and stored pixel values.
 * Each constructor sizes one row with CheckedRowBytes before allocating, then keeps all rows in a
 * single vector of RowBytes_ times height bytes. GetValue and SetValue read and write the raw
 * value a row holds for each format, and ValueOfColor and ColorOfValue translate between that
 * value and a colour. SetSize and SetPixelFormat build a complete new bitmap and only then move it
 * into *this, so a throw part-way leaves the old bitmap untouched.
 */
#include "platform/Bitmap.h"

#include "platform/HugePages.h"
#include "platform/KVError.h"
#include "platform/MemoryStatus.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace kv {

int BitsPerPixel(TPixelFormat format)
{
    switch (format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
        return 16;
    case pf24bit:
        return 24;
    case pf32bit:
        return 32;
    }
    // Reached only by a value outside the enumerators; it answers as pf24bit does.
    return 24;
}

uint64_t RowBytesFor(int64_t width, TPixelFormat format)
{
    // Rounds the row's bits up to whole 32-bit words. For example, 3 pixels at pf24bit give (72 +
    // 31) / 32 * 4 = 12 bytes, and 10 pixels at pf1bit give (10 + 31) / 32 * 4 = 4 bytes.
    return (uint64_t(width) * uint64_t(BitsPerPixel(format)) + 31) / 32 * 4;
}

std::vector<TColor> DefaultPalette(TPixelFormat format)
{
    switch (format) {
    case pf1bit:
        return {clBlack, clWhite};
    case pf4bit:
        return {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    case pf8bit: {
        std::vector<TColor> palette;
        palette.reserve(256);
        // The cube has 216 entries in steps of 51 (0 to 255). With the 40 greys below this makes
        // exactly 256 entries.
        for (int blue = 0; blue < 6; ++blue)
            for (int green = 0; green < 6; ++green)
                for (int red = 0; red < 6; ++red)
                    palette.push_back(RGBColor(uint8_t(red * 51), uint8_t(green * 51), uint8_t(blue * 51)));
        // The levels run from 1 * 255 / 41 = 6 up to 40 * 255 / 41 = 248, so pure black and pure
        // white, which the cube already holds, are not repeated.
        for (int grey = 1; grey <= 40; ++grey) {
            const auto level = uint8_t(grey * 255 / 41);
            palette.push_back(RGBColor(level, level, level));
        }
        return palette;
    }
    default:
        return {};
    }
}

namespace {

// Checks a requested size before anything is allocated; returns the bytes of one row.
size_t CheckedRowBytes(int32_t width, int32_t height, TPixelFormat format)
{
    if (width < 0 || height < 0)
        throw EKorvelaError("A bitmap cannot be " + std::to_string(width) + " by " + std::to_string(height) +
                            " pixels");
    const uint64_t rowBytes = RowBytesFor(width, format);
    // The product is taken in long double, so a huge width times a huge height cannot wrap around
    // before it is compared.
    const long double bytes = static_cast<long double>(rowBytes) * height;
    const uint64_t available = AvailableMemoryBytes();
    // The request must fit both the memory reported as available and half of the size_t range.
    if (bytes > static_cast<long double>(available) ||
        bytes > static_cast<long double>(std::numeric_limits<size_t>::max() / 2))
        throw EKorvelaError("A bitmap of " + std::to_string(width) + " by " + std::to_string(height) + " pixels at " +
                            std::to_string(BitsPerPixel(format)) + " bits needs " +
                            std::to_string(static_cast<uint64_t>(bytes / (1024.0L * 1024.0L))) +
                            " MiB, more than the " + std::to_string(available / (1024 * 1024)) + " MiB available");
    return size_t(rowBytes);
}

int ColorDistance(TColor a, TColor b)
{
    const int red = int(RedOf(a)) - int(RedOf(b));
    const int green = int(GreenOf(a)) - int(GreenOf(b));
    const int blue = int(BlueOf(a)) - int(BlueOf(b));
    return red * red + green * green + blue * blue;
}

uint8_t Expand5(uint32_t v)
{
    // Widens 5 bits to 8 by repeating the top bits in the low ones: 31 becomes 255, 16 becomes 132
    // and 0 stays 0.
    return uint8_t((v << 3) | (v >> 2));
}

} // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int32_t width, int32_t height, TPixelFormat format) : TBitmap(width, height, format, ForOverwrite)
{
    // The delegated constructor leaves the bytes unwritten, so they are cleared here.
    std::fill(Pixels_.begin(), Pixels_.end(), 0);
}

TBitmap::TBitmap(int32_t width, int32_t height, TPixelFormat format, TForOverwrite)
    : Format_(format), Palette_(DefaultPalette(format))
{
    // This runs before anything is allocated and before Width_ and Height_ are set, so a throw
    // leaves nothing behind. Reserving first fixes the buffer's address, so the huge-page hint
    // applies to the same memory that resize then uses.
    RowBytes_ = CheckedRowBytes(width, height, format);
    // A map of a whole tile is tens of megabytes: in huge pages it costs a few dozen page faults
    // instead of thousands.
    Pixels_.reserve(RowBytes_ * size_t(height));
    PreferHugePages(Pixels_.data(), Pixels_.capacity());
    Pixels_.resize(RowBytes_ * size_t(height));
    Width_ = width;
    Height_ = height;
}

void TBitmap::SetSize(int32_t width, int32_t height)
{
    if (width == Width_ && height == Height_)
        return;
    // The new bitmap starts zeroed, so pixels outside the shared area are 0. Copying the palette
    // keeps every copied index showing the same colour.
    TBitmap resized(width, height, Format_);
    resized.Palette_ = Palette_;
    const int32_t rows = std::min(height, Height_);
    const int32_t columns = std::min(width, Width_);
    const int bits = BitsPerPixel(Format_);
    // Whole bytes of the shared columns are copied; the pixels of a byte that is only partly
    // shared (1 and 4 bits) one by one, so that new pixels start at 0.
    const size_t wholeBytes = size_t(columns) * size_t(bits) / 8;
    // For example, at pf4bit with 5 shared columns, wholeBytes is 2 (pixels 0 to 3) and
    // firstPartial is 4, so pixel 4 is copied on its own. At pf24bit the whole bytes cover every
    // shared pixel and the loop below does nothing.
    const auto firstPartial = int32_t(wholeBytes * 8 / size_t(bits));
    for (int32_t y = 0; y < rows; ++y) {
        if (wholeBytes > 0)
            std::memcpy(resized.ScanLine(y), ScanLine(y), wholeBytes);
        for (int32_t x = firstPartial; x < columns; ++x)
            resized.SetValue(x, y, GetValue(x, y));
    }
    *this = std::move(resized);
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    if (format == Format_)
        return;
    // The target starts with its default palette, and each SetPixel picks the nearest colour of
    // that palette.
    TBitmap converted(Width_, Height_, format);
    for (int32_t y = 0; y < Height_; ++y)
        for (int32_t x = 0; x < Width_; ++x)
            converted.SetPixel(x, y, GetPixel(x, y));
    *this = std::move(converted);
}

void TBitmap::SetPalette(std::vector<TColor> palette)
{
    if (palette.size() > 256)
        throw EKorvelaError("A colour table holds at most 256 colours, not " + std::to_string(palette.size()));
    // Only the low 24 bits of each entry are kept.
    for (TColor& color : palette)
        color &= 0xFFFFFF;
    Palette_ = std::move(palette);
}

uint32_t TBitmap::GetValue(int32_t x, int32_t y) const
{
    const uint8_t* row = ScanLine(y);
    switch (Format_) {
    case pf1bit:
        // Pixel 10 lies in byte 1 at bit 7 - 2 = 5, so the leftmost pixel takes the top bit.
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case pf4bit:
        // An even x is in the high nibble and an odd x in the low nibble.
        return (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
    case pf8bit:
        return row[x];
    case pf15bit: {
        const uint8_t* p = row + size_t(x) * 2;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    }
    case pf24bit: {
        const uint8_t* p = row + size_t(x) * 3;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    case pf32bit: {
        const uint8_t* p = row + size_t(x) * 4;
        return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    }
    }
    return 0;
}

void TBitmap::SetValue(int32_t x, int32_t y, uint32_t value)
{
    uint8_t* row = ScanLine(y);
    switch (Format_) {
    case pf1bit: {
        const auto bit = uint8_t(0x80u >> (x & 7));
        row[x >> 3] = uint8_t((value & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case pf4bit: {
        uint8_t& byte = row[x >> 1];
        byte = (x & 1) ? uint8_t((byte & 0xF0) | (value & 0x0F)) : uint8_t((byte & 0x0F) | ((value & 0x0F) << 4));
        break;
    }
    case pf8bit:
        row[x] = uint8_t(value);
        break;
    case pf15bit: {
        uint8_t* p = row + size_t(x) * 2;
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        break;
    }
    case pf24bit: {
        uint8_t* p = row + size_t(x) * 3;
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value >> 16);
        break;
    }
    case pf32bit: {
        uint8_t* p = row + size_t(x) * 4;
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value >> 16);
        p[3] = uint8_t(value >> 24);
        break;
    }
    }
}

uint32_t TBitmap::ValueOfColor(TColor color) const
{
    switch (Format_) {
    case pf15bit:
        // Each channel keeps its top 5 bits; red 255 becomes 31 << 10.
        return (uint32_t(RedOf(color) >> 3) << 10) | (uint32_t(GreenOf(color) >> 3) << 5) |
               uint32_t(BlueOf(color) >> 3);
    case pf24bit:
    case pf32bit:
        return uint32_t(BlueOf(color)) | (uint32_t(GreenOf(color)) << 8) | (uint32_t(RedOf(color)) << 16);
    default: {
        // The nearest colour of the table among the indices a pixel can hold; the first on a tie.
        const size_t usable = std::min(Palette_.size(), size_t(1) << BitsPerPixel(Format_));
        uint32_t best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (size_t i = 0; i < usable && bestDistance > 0; ++i) {
            const int distance = ColorDistance(color, Palette_[i]);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = uint32_t(i);
            }
        }
        return best;
    }
    }
}

TColor TBitmap::ColorOfValue(uint32_t value) const
{
    switch (Format_) {
    case pf15bit:
        return RGBColor(Expand5((value >> 10) & 31), Expand5((value >> 5) & 31), Expand5(value & 31));
    case pf24bit:
    case pf32bit:
        return RGBColor(uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value));
    default:
        // An index beyond the table reads as black.
        return value < Palette_.size() ? Palette_[value] : clBlack;
    }
}

uint32_t TBitmap::ValueMask() const
{
    switch (Format_) {
    case pf1bit:
        return 0x1;
    case pf4bit:
        return 0xF;
    case pf8bit:
        return 0xFF;
    case pf15bit:
        return 0x7FFF;
    default:
        // pf24bit and pf32bit both land here, which leaves out the fourth byte of a 32-bit pixel.
        return 0xFFFFFF;
    }
}

} // namespace kv
