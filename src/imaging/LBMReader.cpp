/*
 * Decodes an IFF picture, planar ILBM or chunky PBM, into an 8-bit paletted or 24-bit bitmap.
 * ReadChunks walks the chunks once and stops at the body. ReadLBM then refuses forms it cannot
 * draw, sizes the rows and checks the claim before creating the bitmap. It unpacks the body row by
 * row, either ByteRun1 or stored. A body that ends early leaves the lower rows unwritten.
 */
#include "imaging/LBMReader.h"

#include "PackBits.h"
#include "PictureBytes.h"
#include "platform/PictureBudget.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kv {

namespace {

constexpr uint32_t ModeHoldAndModify = 0x800;
constexpr uint32_t ModeExtraHalfBrite = 0x80;

struct TBitmapHeader {
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Planes = 0;
    uint8_t Masking = 0;
    uint8_t Compression = 0;
};

// Body views the caller's bytes, so it is valid only while they live.
struct TLBMFile {
    bool Chunky = false; // PBM: one byte per pixel instead of bit planes
    std::optional<TBitmapHeader> Header;
    std::vector<TColor> Colors;
    uint32_t ViewMode = 0;
    std::span<const uint8_t> Body;
};

// A chunk's four-letter name for messages: bytes that are not printable letters as \xNN, so a
// zero byte cannot cut the message short.
std::string ChunkName(std::span<const uint8_t> id)
{
    std::string text = "the chunk \"";
    for (const uint8_t c : id) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            const char* digits = "0123456789ABCDEF";
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 15];
        }
    }
    return text + "\"";
}

TLBMFile ReadChunks(TPictureBytes& in)
{
    TLBMFile file;
    // The form's 32-bit length is read and ignored; only FORM with ILBM or PBM passes.
    const auto form = in.Take(4, "the IFF header");
    in.U32BE("the IFF header");
    const auto kind = in.Take(4, "the IFF header");
    const std::string formText(form.begin(), form.end()), kindText(kind.begin(), kind.end());
    if (formText != "FORM" || (kindText != "ILBM" && kindText != "PBM "))
        throw EKorvelaError(in.Name() + ": not an IFF picture (FORM ILBM or PBM)");
    file.Chunky = kindText == "PBM ";
    // Fewer than 8 bytes left ends the walk, so a short tail is ignored.
    while (in.Remaining() >= 8) {
        const auto id = in.Take(4, "a chunk header");
        const std::string chunk(id.begin(), id.end());
        const uint32_t size = in.U32BE("a chunk header");
        // The body may be cut short; every other chunk must be whole.
        const std::span<const uint8_t> bytes = chunk == "BODY"
                                                   ? in.Take(std::min<size_t>(size, in.Remaining()), "the body")
                                                   : in.Take(size, ChunkName(id).c_str());
        // An odd-sized chunk carries a pad byte, which is skipped only if present.
        if (size % 2 == 1 && in.Remaining() > 0)
            in.Take(1, "a pad byte");
        if (chunk == "BMHD") {
            // The size is checked first so the reads below stay inside the chunk; a later BMHD
            // replaces an earlier one.
            if (bytes.size() < 20)
                throw EKorvelaError(in.Name() + ": the BMHD chunk has " + std::to_string(bytes.size()) +
                                    " bytes, 20 needed");
            TPictureBytes h(bytes, in.Name());
            TBitmapHeader header;
            header.Width = h.U16BE("BMHD");
            header.Height = h.U16BE("BMHD");
            h.Take(4, "BMHD");
            header.Planes = h.U8("BMHD");
            header.Masking = h.U8("BMHD");
            header.Compression = h.U8("BMHD");
            file.Header = header;
        } else if (chunk == "CMAP") {
            // A partial last triple is dropped; a second CMAP appends until 256 colours are held.
            for (size_t i = 0; i + 3 <= bytes.size() && file.Colors.size() < 256; i += 3)
                file.Colors.push_back(RGBColor(bytes[i], bytes[i + 1], bytes[i + 2]));
        } else if (chunk == "CAMG" && bytes.size() >= 4) {
            file.ViewMode =
                (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
        } else if (chunk == "BODY") {
            file.Body = bytes;
            break;
        }
    }
    if (!file.Header)
        throw EKorvelaError(in.Name() + ": the IFF picture has no BMHD chunk");
    return file;
}

std::vector<TColor> PaletteOf(const TLBMFile& file)
{
    std::vector<TColor> palette = file.Colors;
    if (palette.empty())
        for (uint32_t i = 0; i < 256; ++i)
            palette.push_back(RGBColor(uint8_t(i), uint8_t(i), uint8_t(i)));
    // Extra half-brite: the upper 32 colours are the lower ones at half brightness.
    if (file.ViewMode & ModeExtraHalfBrite) {
        // The palette is cut or padded to 32 first, so the halves land at 32 to 63: (200, 100, 51)
        // at index 5 gives (100, 50, 25) at index 37.
        palette.resize(32, clBlack);
        for (size_t i = 0; i < 32; ++i)
            palette.push_back(RGBColor(RedOf(palette[i]) / 2, GreenOf(palette[i]) / 2, BlueOf(palette[i]) / 2));
    }
    // Always 256 entries, so every 8-bit value has a colour.
    palette.resize(256, clBlack);
    return palette;
}

} // namespace

void ReadLBM(std::span<const uint8_t> data, TBitmap& bitmap, const TImageProgress& progress, const std::string& name)
{
    TPictureBytes in(data, name);
    const TLBMFile file = ReadChunks(in);
    const TBitmapHeader& h = *file.Header;
    if (file.ViewMode & ModeHoldAndModify)
        throw EKorvelaError(name + ": hold-and-modify IFF pictures are not supported");
    // 24 planes are 8 bits each of red, green and blue; 1 to 8 planes give palette indices.
    const bool deep = h.Planes == 24;
    if (!file.Chunky && !deep && (h.Planes == 0 || h.Planes > 8))
        throw EKorvelaError(name + ": an IFF picture of " + std::to_string(h.Planes) + " bit planes is not supported");
    if (file.Chunky && h.Planes != 8)
        throw EKorvelaError(name + ": a PBM picture of " + std::to_string(h.Planes) + " bits is not supported");
    if (h.Compression > 1)
        throw EKorvelaError(name + ": IFF compression " + std::to_string(h.Compression) + " is not supported");

    // Rows of bit planes are padded to 16 bits, chunky rows to an even width.
    const size_t planeBytes = file.Chunky ? (h.Width + 1u) & ~1u : ((h.Width + 15u) / 16u) * 2u;
    // A mask plane is read with each row but never used for pixels. Example: 320 pixels, 5 planes
    // and no mask give planeBytes 40 and rowBytes 200; a chunky width of 5 pads to 6.
    const size_t planes = file.Chunky ? 1 : h.Planes + (h.Masking == 1 ? 1u : 0u);
    const size_t rowBytes = planeBytes * planes;
    TPictureClaim claim;
    claim.Width = h.Width;
    claim.Height = h.Height;
    // This is the bitmap plus the one line buffer.
    claim.MemoryBytes = RowBytesFor(h.Width, deep ? pf24bit : pf8bit) * h.Height + rowBytes;
    claim.Decoded = uint64_t{rowBytes} * h.Height;
    claim.DataBytes = file.Body.size();
    claim.Ratio = h.Compression == 1 ? 64 : 1; // ByteRun1: two bytes repeat one byte 128 times
    claim.Data = "BODY data";
    claim.Unit = "bytes of rows";
    CheckPictureClaim(name, claim, data.size());
    TBitmap picture(h.Width, h.Height, deep ? pf24bit : pf8bit);
    if (!deep)
        picture.SetPalette(PaletteOf(file));

    TRowProgress rows(progress, h.Height);
    rows.Start();
    std::vector<uint8_t> line(rowBytes);
    size_t at = 0;
    for (int32_t y = 0; y < h.Height; ++y) {
        // Each row is unpacked plane by plane, with at advancing through the body; a false result
        // stops decoding and leaves this and later rows unwritten.
        if (h.Compression == 1) {
            bool whole = true;
            for (size_t p = 0; p < planes && whole; ++p)
                whole = UnpackBitsRow(file.Body, at, std::span<uint8_t>(line).subspan(p * planeBytes, planeBytes));
            if (!whole)
                break;
        } else {
            // A stored row needs all rowBytes; a short tail stops decoding too.
            if (file.Body.size() - at < rowBytes)
                break;
            std::copy_n(file.Body.data() + at, rowBytes, line.data());
            at += rowBytes;
        }
        uint8_t* row = picture.ScanLine(y);
        if (file.Chunky) {
            // The pad byte of an odd-width row is dropped.
            std::copy_n(line.data(), h.Width, row);
        } else {
            for (uint32_t x = 0; x < h.Width; ++x) {
                uint32_t value = 0;
                // Pixel x is bit 7 - x % 8 of byte x / 8 in each plane, and plane p gives bit p: x
                // = 10 is bit 5 of byte 1.
                for (uint32_t p = 0; p < h.Planes; ++p)
                    value |= uint32_t((line[p * planeBytes + x / 8] >> (7 - x % 8)) & 1) << p;
                // The first byte gets planes 16 to 23.
                if (deep) { // planes 0-7 red, 8-15 green, 16-23 blue
                    row[3 * x] = static_cast<uint8_t>(value >> 16);
                    row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
                    row[3 * x + 2] = static_cast<uint8_t>(value);
                } else {
                    row[x] = static_cast<uint8_t>(value);
                }
            }
        }
        rows.RowDone();
    }
    // The bitmap is assigned only after the loop, so an exception leaves the caller's bitmap as it
    // was.
    bitmap = std::move(picture);
    rows.End();
}

} // namespace kv
