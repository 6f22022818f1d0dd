/*
 * Decodes a TGA picture held in memory into a bitmap. ReadTGA reads the header, picks the bitmap
 * format from image type and depth, and puts the size to CheckPictureClaim. It then builds a
 * palette from the colour map or a grey ramp and feeds pixel bytes, raw or unpacked from
 * run-length packets, through TRowFiller, which lays them into rows by the vertical corner order.
 * A last pass mirrors right-to-left rows and clears the 15-bit attribute bit before the picture is
 * moved into the caller's bitmap.
 */
#include "imaging/TGAReader.h"

#include "PictureBytes.h"
#include "platform/PictureBudget.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kv {

namespace {

enum TTGAKind { tkNone = 0, tkMapped = 1, tkTrueColor = 2, tkGrey = 3 };

struct TTGAHeader {
    uint8_t IDLength = 0;
    uint8_t MapType = 0;
    uint8_t ImageType = 0;
    uint16_t MapFirst = 0;
    uint16_t MapLength = 0;
    uint8_t MapEntryBits = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t PixelBits = 0;
    uint8_t Descriptor = 0;

    // The low three bits of the image type; bit 3 marks run-length coding, so type 10 is
    // tkTrueColor with RunLength true.
    TTGAKind Kind() const { return static_cast<TTGAKind>(ImageType & 7); }
    bool RunLength() const { return (ImageType & 8) != 0; }
    // Bit 5 clear means the file stores the bottom row first.
    bool TopDown() const { return (Descriptor & 0x20) != 0; }
    bool RightToLeft() const { return (Descriptor & 0x10) != 0; }
};

// Fields in file order, little-endian, 18 bytes in all (1+1+1+2+2+1+4+2+2+1+1).
TTGAHeader ReadHeader(TPictureBytes& in)
{
    TTGAHeader h;
    h.IDLength = in.U8("the header");
    h.MapType = in.U8("the header");
    h.ImageType = in.U8("the header");
    h.MapFirst = in.U16LE("the header");
    h.MapLength = in.U16LE("the header");
    h.MapEntryBits = in.U8("the header");
    in.Take(4, "the header"); // the origin, which places nothing in a single picture
    h.Width = in.U16LE("the header");
    h.Height = in.U16LE("the header");
    h.PixelBits = in.U8("the header");
    h.Descriptor = in.U8("the header");
    return h;
}

// A colour of `bits` (15, 16, 24 or 32) bits as the file stores it.
TColor ColorOfEntry(std::span<const uint8_t> p, int bits)
{
    // 15- and 16-bit entries are 5-5-5 with blue lowest; each 5-bit value is widened by repeating
    // its top bits, so 31 becomes 248 | 7 = 255 and 0 stays 0. Wider entries store blue, green,
    // red.
    if (bits <= 16) {
        const uint32_t v = p[0] | (uint32_t{p[1]} << 8);
        const auto scale = [](uint32_t five) { return static_cast<uint8_t>((five << 3) | (five >> 2)); };
        return RGBColor(scale((v >> 10) & 31), scale((v >> 5) & 31), scale(v & 31));
    }
    return RGBColor(p[2], p[1], p[0]);
}

// Mapped and grey pictures are read only at 8 bits per pixel; 15- and 16-bit true colour both
// become pf15bit.
TPixelFormat FormatOf(const TTGAHeader& h, const std::string& name)
{
    const auto unsupported = [&]() -> TPixelFormat {
        throw EKorvelaError(name + ": a TGA picture of image type " + std::to_string(h.ImageType) + " at " +
                            std::to_string(h.PixelBits) + " bits per pixel is not supported");
    };
    switch (h.Kind()) {
    case tkMapped:
    case tkGrey:
        return h.PixelBits == 8 ? pf8bit : unsupported();
    case tkTrueColor:
        switch (h.PixelBits) {
        case 15:
        case 16:
            return pf15bit;
        case 24:
            return pf24bit;
        case 32:
            return pf32bit;
        default:
            return unsupported();
        }
    default:
        return unsupported();
    }
}

// Bytes of pixels in file order, placed straight into the bitmap's rows by the vertical corner
// order; bytes beyond the picture are dropped.
class TRowFiller {
public:
    TRowFiller(TBitmap& picture, size_t rowBytes, bool topDown)
        : Picture_(picture), RowBytes_(rowBytes), TopDown_(topDown)
    {
    }

    // Once every bitmap row is written, Put drops further bytes.
    bool Full() const { return Row_ >= static_cast<uint32_t>(Picture_.Height()); }
    void Put(uint8_t value)
    {
        if (Full())
            return;
        if (!Line_)
            Line_ = Picture_.ScanLine(RowOf(Row_));
        Line_[Column_++] = value;
        if (Column_ == RowBytes_) {
            Column_ = 0;
            ++Row_;
            Line_ = nullptr;
        }
    }
    // Bottom-up files put file row 0 in the last bitmap row: with a height of 4, file row 0 lands
    // in row 3 and row 3 in row 0.
    int32_t RowOf(uint32_t fileRow) const
    {
        return static_cast<int32_t>(TopDown_ ? fileRow : Picture_.Height() - 1u - fileRow);
    }

private:
    TBitmap& Picture_;
    size_t RowBytes_;
    bool TopDown_;
    uint32_t Row_ = 0;
    size_t Column_ = 0;
    uint8_t* Line_ = nullptr;
};

} // namespace

void ReadTGA(std::span<const uint8_t> data, TBitmap& bitmap, const TImageProgress& progress, const std::string& name)
{
    TPictureBytes in(data, name);
    const TTGAHeader h = ReadHeader(in);
    const TPixelFormat format = FormatOf(h, name);
    // Bytes per pixel rounded up: 15 bits take 2, 24 take 3, 32 take 4.
    const size_t pixelBytes = (h.PixelBits + 7u) / 8u;
    TPictureClaim claim;
    claim.Width = h.Width;
    claim.Height = h.Height;
    // Memory counts the bitmap's own row layout, while Decoded counts the pixel bytes the file
    // yields.
    claim.MemoryBytes = RowBytesFor(h.Width, format) * h.Height;
    claim.Decoded = uint64_t{h.Width} * h.Height * pixelBytes;
    claim.DataBytes = data.size();
    // A run packet of 1 + pixelBytes bytes repeats one pixel 128 times.
    claim.Ratio = h.RunLength() ? 128.0 * static_cast<double>(pixelBytes) / static_cast<double>(1 + pixelBytes) : 1;
    claim.Unit = "bytes of pixels";
    CheckPictureClaim(name, claim, data.size());
    in.Take(h.IDLength, "the image identification");

    std::vector<TColor> palette;
    // Any colour map is checked and stepped over, but it fills the palette only for mapped
    // pictures; entries that would land past index 255 are dropped and unset indices stay black.
    if (h.MapType == 1) {
        const size_t entryBytes = (h.MapEntryBits + 7u) / 8u;
        if (h.MapEntryBits != 15 && h.MapEntryBits != 16 && h.MapEntryBits != 24 && h.MapEntryBits != 32)
            throw EKorvelaError(name + ": colour map entries of " + std::to_string(h.MapEntryBits) +
                                " bits are not supported");
        const std::span<const uint8_t> map = in.Take(entryBytes * h.MapLength, "the colour map");
        if (h.Kind() == tkMapped) {
            palette.assign(256, clBlack);
            for (size_t i = 0; i < h.MapLength; ++i)
                if (h.MapFirst + i < 256)
                    palette[h.MapFirst + i] = ColorOfEntry(map.subspan(i * entryBytes), h.MapEntryBits);
        }
    }
    if (h.Kind() == tkGrey)
        for (uint32_t i = 0; i < 256; ++i)
            palette.push_back(RGBColor(uint8_t(i), uint8_t(i), uint8_t(i)));
    if (h.Kind() == tkMapped && palette.empty())
        throw EKorvelaError(name + ": the colour-mapped TGA picture has no colour map");

    TBitmap picture(h.Width, h.Height, format);
    if (!palette.empty())
        picture.SetPalette(palette);

    // Bytes per row as the file holds them; the filler writes only these into each scan line.
    const size_t rowBytes = size_t{h.Width} * pixelBytes;
    TRowFiller filler(picture, rowBytes, h.TopDown());
    const std::span<const uint8_t> rest = in.Rest();
    if (!h.RunLength()) {
        // Only the bytes of the picture are read; a short file leaves its last rows as the new
        // bitmap made them.
        for (const uint8_t value : rest.first(std::min<size_t>(rest.size(), rowBytes * h.Height)))
            filler.Put(value);
    } else {
        size_t at = 0;
        while (!filler.Full() && at < rest.size()) {
            // Bit 7 marks a run packet, one pixel repeated; otherwise count literal pixels follow.
            // The low seven bits give count minus one, so 0x85 repeats one pixel 6 times.
            const uint8_t packet = rest[at++];
            const size_t count = (packet & 0x7Fu) + 1;
            const size_t bytes = count * pixelBytes;
            // A run needs one pixel's bytes, a literal all of its bytes; a run cut short is
            // dropped.
            if (rest.size() - at < ((packet & 0x80) ? pixelBytes : bytes)) {
                for (; at < rest.size() && !(packet & 0x80); ++at) // a literal packet cut short keeps its bytes
                    filler.Put(rest[at]);
                break;
            }
            for (size_t i = 0; i < bytes && !filler.Full(); ++i)
                filler.Put(rest[at + ((packet & 0x80) ? i % pixelBytes : i)]);
            at += (packet & 0x80) ? pixelBytes : bytes;
        }
    }

    // The horizontal corner order and the 15-bit attribute bit, row by row.
    TRowProgress rows(progress, h.Height);
    rows.Start();
    for (int32_t y = 0; y < picture.Height(); ++y) {
        uint8_t* row = picture.ScanLine(y);
        // Pixels are swapped in pairs from both ends; with width 5, 0 and 4 trade places, then 1
        // and 3, and the middle one stays.
        if (h.RightToLeft())
            for (size_t x = 0; x < h.Width / 2u; ++x)
                std::swap_ranges(row + x * pixelBytes, row + (x + 1) * pixelBytes,
                                 row + (h.Width - 1 - x) * pixelBytes);
        // 16-bit pixels are little-endian, so the top bit lies in each pixel's second byte.
        if (format == pf15bit) // the top bit is attribute (alpha), not colour
            for (size_t x = 0; x < h.Width; ++x)
                row[2 * x + 1] &= 0x7F;
        rows.RowDone();
    }
    // The caller's bitmap is replaced only here, after every earlier check has passed, so a throw
    // leaves it as it was.
    bitmap = std::move(picture);
    rows.End();
}

} // namespace kv
