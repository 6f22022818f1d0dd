/*
 * Decodes the first image of a TIFF held in memory into a bitmap, for the layouts it handles
 * itself: strips, uncompressed, LZW or PackBits. ReadTIFF checks the header and sets the byte
 * order on TTIFFData, through which every later read goes. ReadDirectory gathers the tags into
 * TTIFFInfo, FormatFor picks the bitmap format or throws ETIFFUnsupportedError, and the size is
 * put to CheckPictureClaim. TStripDecoder then fills the rows strip by strip, undoing the
 * predictor and converting each row to the bitmap's layout, before the picture replaces the
 * caller's bitmap.
 */
#include "imaging/TIFFReader.h"

#include "PackBits.h"
#include "TIFFLZW.h"
#include "platform/PictureBudget.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kv {

namespace {

// Tag numbers of the tags the reader looks at; any other tag is skipped.
constexpr uint16_t TagWidth = 256, TagHeight = 257, TagBitsPerSample = 258, TagCompression = 259, TagPhotometric = 262,
                   TagStripOffsets = 273, TagOrientation = 274, TagSamplesPerPixel = 277, TagRowsPerStrip = 278,
                   TagPlanarConfiguration = 284, TagPredictor = 317, TagColorMap = 320, TagTileWidth = 322,
                   TagTileOffsets = 324, TagSampleFormat = 339;
// Only SHORT and LONG are told apart; any type that is not LONG is read as a SHORT.
constexpr uint16_t TypeShort = 3, TypeLong = 4;
constexpr uint32_t CompressionNone = 1, CompressionLZW = 5, CompressionPackBits = 32773;
constexpr uint32_t PhotometricWhiteIsZero = 0, PhotometricBlackIsZero = 1, PhotometricRGB = 2, PhotometricPalette = 3,
                   PhotometricSeparated = 5;
constexpr uint32_t PredictorNone = 1, PredictorHorizontal = 2;
constexpr uint32_t SampleFormatUnsigned = 1;

// The first image directory, as far as the reader uses it. Sizes are 32-bit: a picture wider
// than 65535 pixels is read at its real width.
struct TTIFFInfo {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Photometric = 1;
    uint32_t RowsPerStrip = 0; // 0: the tag is missing, the whole image is one strip
    // Set when the tag is present, even with a value of 0.
    bool HaveRowsPerStrip = false;
    // The count of the strip offsets entry; 1 means StripOffsets is the strip's own offset.
    uint32_t StripCount = 0;
    uint32_t SamplesPerPixel = 1;
    uint32_t Compression = 1;
    uint32_t BitsPerSample = 1;
    bool UnequalBits = false; // the samples differ in depth (5-6-5 and the like)
    uint32_t SampleFormat = SampleFormatUnsigned;
    uint32_t Planar = 1; // 2: each sample in planes of its own
    uint32_t Predictor = PredictorNone;
    uint32_t Orientation = 1;  // 1: the first row is the top one, its first pixel the left one
    uint32_t StripOffsets = 0; // the one strip's offset, or where the strip table starts
    // Strip offsets are 2-byte SHORTs rather than LONGs.
    bool ShortStripTable = false;
    bool Tiled = false;
    // Colours of pictures of at most 8 bits a pixel, indexed by sample value.
    std::array<TColor, 256> Palette{};
};

// Numbers of the file in its byte order, every read checked against the data.
class TTIFFData {
public:
    // The byte order is little-endian until SetBigEndian is called.
    TTIFFData(std::span<const uint8_t> data, const std::string& name) : Data_(data), Name_(name) {}

    const std::string& Name() const { return Name_; }

    void SetBigEndian(bool big) { BigEndian_ = big; }
    bool BigEndian() const { return BigEndian_; }
    size_t Size() const { return Data_.size(); }
    // Everything from offset to the end, or an empty span when offset lies at or past the end, so
    // a strip offset beyond the file gives no data rather than a throw.
    std::span<const uint8_t> From(uint64_t offset) const
    {
        return offset < Data_.size() ? Data_.subspan(static_cast<size_t>(offset)) : std::span<const uint8_t>();
    }

    // Reads in the byte order set last: bytes 12 34 give 0x1234 big-endian and 0x3412
    // little-endian.
    uint16_t U16(uint64_t offset, const char* what) const
    {
        Need(offset, 2, what);
        const uint8_t* p = Data_.data() + offset;
        return BigEndian_ ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    uint32_t U32(uint64_t offset, const char* what) const
    {
        Need(offset, 4, what);
        const uint8_t* p = Data_.data() + offset;
        if (BigEndian_)
            return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
        return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    }

private:
    void Need(uint64_t offset, uint64_t bytes, const char* what) const
    {
        if (offset + bytes > Data_.size())
            throw EKorvelaError(Name_ + ": Invalid TIF File: " + std::string(what) + " at byte " +
                                std::to_string(offset) + " lies beyond the end of the file (" +
                                std::to_string(Data_.size()) + " bytes)");
    }

    std::span<const uint8_t> Data_;
    std::string Name_;
    bool BigEndian_ = false;
};

// The map holds all reds, then all greens, then all blues, n 16-bit values each, of which the high
// byte is kept. With 4 bits a sample n is 16, so the green of entry 3 lies at offset + 2 × (16 +
// 3), and a value of 0xFF00 gives 255.
void ReadColorMap(const TTIFFData& file, uint32_t offset, TTIFFInfo& info)
{
    const uint32_t n = info.BitsPerSample >= 8 ? 256 : (1u << info.BitsPerSample);
    for (uint32_t channel = 0; channel < 3; ++channel)
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t high = file.U16(offset + 2ull * (channel * n + i), "the colour map") >> 8;
            // Red goes to the low byte of the TColor, green to the next, blue to the third; the
            // mask keeps the channels written so far.
            const int shift = channel == 0 ? 0 : channel == 1 ? 8 : 16; // red, green, blue
            info.Palette[i] = (info.Palette[i] & ~(0xFFu << shift)) | (high << shift);
        }
}

// The first values (up to 16) of an entry of several SHORTs or LONGs, whose samples the reader
// compares. Values that fit into the entry's 4 bytes stand there.
std::vector<uint32_t> EntryValues(const TTIFFData& file, uint16_t type, uint32_t count, uint32_t field,
                                  const char* what)
{
    // Called only for counts above one; for LONGs and for more than two SHORTs, field is the
    // offset of the values.
    std::vector<uint32_t> values;
    const uint32_t n = std::min<uint32_t>(count, 16);
    for (uint32_t i = 0; i < n; ++i) {
        // Two SHORTs stand in the field itself: the first is its high half in big-endian files and
        // its low half in little-endian ones, which comparing BigEndian() with i == 0 chooses.
        if (type == TypeLong)
            values.push_back(file.U32(uint64_t{field} + 4ull * i, what));
        else if (count <= 2)
            values.push_back(file.BigEndian() == (i == 0) ? field >> 16 : field & 0xFFFF);
        else
            values.push_back(file.U16(uint64_t{field} + 2ull * i, what));
    }
    return values;
}

// Only the first directory is read; the offset of the next one is never followed. The palette
// starts as a grey ramp so grey pictures need no map.
TTIFFInfo ReadDirectory(const TTIFFData& file, uint32_t directory)
{
    TTIFFInfo info;
    for (uint32_t i = 0; i < 256; ++i)
        info.Palette[i] = RGBColor(uint8_t(i), uint8_t(i), uint8_t(i));
    const uint16_t entries = file.U16(directory, "the image directory");
    for (uint32_t e = 0; e < entries; ++e) {
        // Each entry is 12 bytes after the directory's 2-byte count: tag, type, count, then value
        // or offset.
        const uint64_t at = directory + 2ull + 12ull * e;
        const uint16_t tag = file.U16(at, "a directory entry");
        const uint16_t type = file.U16(at + 2, "a directory entry");
        const uint32_t count = file.U32(at + 4, "a directory entry");
        const uint32_t field = file.U32(at + 8, "a directory entry");
        // A SHORT stands in the first two bytes of the value field, in the file's byte order.
        const uint32_t value = type == TypeLong ? field : file.BigEndian() ? field >> 16 : field & 0xFFFF;
        switch (tag) {
        case TagWidth:
            info.Width = value;
            break;
        case TagHeight:
            info.Height = value;
            break;
        case TagBitsPerSample:
        case TagSampleFormat: {
            const std::vector<uint32_t> values =
                count <= 1 ? std::vector<uint32_t>{value}
                           : EntryValues(file, type, count, field,
                                         tag == TagBitsPerSample ? "the bits per sample" : "the sample format");
            // Any value differing from the first marks the samples as unequal: 5, 6, 5 bits gives
            // BitsPerSample 5 with UnequalBits set.
            const bool unequal = std::any_of(values.begin(), values.end(), [&](uint32_t v) { return v != values[0]; });
            if (tag == TagBitsPerSample) {
                info.BitsPerSample = values[0];
                info.UnequalBits = unequal;
            } else {
                // Mixed sample formats become 0, which FormatFor rejects as not unsigned.
                info.SampleFormat = unequal ? 0 : values[0];
            }
            break;
        }
        case TagCompression:
            info.Compression = value;
            break;
        case TagPhotometric:
            info.Photometric = value;
            break;
        case TagStripOffsets:
            // One strip's offset stands in the entry; for more, field points to the table, which
            // ReadTIFF reads entry by entry in the width of type.
            info.StripOffsets = count <= 1 ? value : field;
            info.ShortStripTable = type == TypeShort;
            info.StripCount = count;
            break;
        case TagSamplesPerPixel:
            info.SamplesPerPixel = value;
            break;
        case TagRowsPerStrip:
            info.RowsPerStrip = value;
            info.HaveRowsPerStrip = true;
            break;
        case TagPlanarConfiguration:
            info.Planar = value;
            break;
        case TagPredictor:
            info.Predictor = value;
            break;
        case TagOrientation:
            info.Orientation = value;
            break;
        case TagColorMap:
            // n is taken from BitsPerSample as read so far; entries come in ascending tag order,
            // so tag 258 precedes 320.
            ReadColorMap(file, field, info);
            break;
        case TagTileWidth:
        case TagTileOffsets:
            // Either tile tag marks the picture tiled; ReadTIFF refuses it only when it also has
            // no strip offsets.
            info.Tiled = true;
            break;
        default:
            break;
        }
    }
    return info;
}

// The bitmap format of the layouts the reader decodes itself; ETIFFUnsupportedError for every
// other one, which libtiff reads instead.
TPixelFormat FormatFor(uint64_t bitsPerPixel, const std::string& name, const TTIFFInfo& info, uint32_t directory)
{
    const uint32_t samples = info.SamplesPerPixel;
    const uint32_t bits = info.BitsPerSample;
    const uint32_t photometric = info.Photometric;
    // "<name>: Unsupported <what> (<samples> samples of <bits> bits, <more>in the image directory at byte <n>)"
    const auto unsupported = [&](const std::string& what, const std::string& more = {}) {
        const std::string depth = info.UnequalBits ? "of unequal depth" : "of " + std::to_string(bits) + " bits";
        throw ETIFFUnsupportedError(name + ": Unsupported " + what + " (" + std::to_string(samples) + " samples " +
                                    depth + ", " + more + "in the image directory at byte " +
                                    std::to_string(directory) + ")");
    };
    const bool grey = photometric == PhotometricWhiteIsZero || photometric == PhotometricBlackIsZero;
    // Depths the bitmap formats cover; 16 is taken only as grey and 32 only as four 8-bit samples.
    const bool knownDepth = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 ||
                            bitsPerPixel == 24 || bitsPerPixel == 32;
    TPixelFormat format = pf24bit;
    // One sample of 1, 4 or 8 bits, grey or palette, gives pf1bit, pf4bit or pf8bit; one 16-bit
    // grey sample gives pf15bit; three 8-bit RGB samples pf24bit; four 8-bit RGB or CMYK samples
    // pf32bit.
    if (info.UnequalBits || !knownDepth)
        unsupported("Bits/Pixel: " + std::to_string(bitsPerPixel));
    else if (samples == 1 && bits <= 8 && (grey || photometric == PhotometricPalette))
        format = bits == 1 ? pf1bit : bits == 4 ? pf4bit : pf8bit;
    else if (samples == 1 && bits == 16 && grey)
        format = pf15bit;
    else if (samples == 3 && bits == 8 && photometric == PhotometricRGB)
        format = pf24bit;
    else if (samples == 4 && bits == 8 && (photometric == PhotometricRGB || photometric == PhotometricSeparated))
        format = pf32bit;
    else
        unsupported("Photometric Interpretation = " + std::to_string(photometric));
    // Each check throws through unsupported, so the first property that fails names the message.
    if (info.SampleFormat != SampleFormatUnsigned)
        unsupported("Sample Format = " + std::to_string(info.SampleFormat));
    // libtiff turns pictures stored bottom up or mirrored the right way round.
    if (info.Orientation != 1)
        unsupported("Orientation = " + std::to_string(info.Orientation));
    if (info.Planar != 1 && samples > 1)
        unsupported("Planar Configuration = " + std::to_string(info.Planar));
    // Horizontal differences are undone for LZW strips of whole-byte samples; libtiff knows the
    // rest (floating-point differences, and the predictor on codings that carry none).
    const bool predictable = info.Compression == CompressionLZW && (bits == 8 || bits == 16);
    // Horizontal prediction is kept only with LZW and 8- or 16-bit samples: LZW at 8 bits passes,
    // PackBits with predictor 2 is refused.
    if (info.Predictor != PredictorNone && !(info.Predictor == PredictorHorizontal && predictable))
        unsupported("Predictor = " + std::to_string(info.Predictor),
                    "compression " + std::to_string(info.Compression) + ", ");
    return format;
}

// How many times its size a strip of this compression can at most expand to.
double MaxExpansion(uint32_t compression)
{
    // Any compression besides these two gets 1; ReadTIFF has already refused codings other than
    // none, LZW and PackBits.
    switch (compression) {
    case CompressionPackBits:
        return 64; // two bytes repeat one byte 128 times
    case CompressionLZW:
        return 2730; // a 12-bit code of a full table stands for up to 4095 bytes
    default:
        return 1; // raw data
    }
}

// Undoes horizontal differencing in one row as the file holds it: each sample was stored as its
// difference from the same sample of the pixel before, modulo its size.
void AddUpDifferences(uint8_t* row, uint32_t width, uint32_t samples, uint32_t bitsPerSample, bool bigEndian)
{
    // The first pixel's samples stand as they are; each later sample adds the one a pixel before,
    // which already holds its own sum, so the row adds up left to right. With one 8-bit sample,
    // stored 10, 5, 250 become 10, 15, 9 (265 mod 256).
    const size_t count = size_t{width} * samples;
    if (bitsPerSample == 8) {
        for (size_t i = samples; i < count; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - samples]);
        return;
    }
    // 16-bit sums keep their low 16 bits, so differences wrap modulo 65536 just as 8-bit ones wrap
    // at 256.
    const int high = bigEndian ? 0 : 1; // where the high byte of a 16-bit sample lies
    for (size_t i = samples; i < count; ++i) {
        uint8_t* p = row + 2 * i;
        const uint8_t* q = row + 2 * (i - samples);
        const uint32_t sum = (p[high] << 8 | p[1 - high]) + (q[high] << 8 | q[1 - high]);
        p[high] = static_cast<uint8_t>(sum >> 8);
        p[1 - high] = static_cast<uint8_t>(sum);
    }
}

// Puts one row as the file holds it into the bitmap's layout.
void ConvertRow(uint8_t* row, uint32_t width, uint32_t bitsPerPixel, uint32_t photometric, bool bigEndian)
{
    // 8 bits are palette indices or grey, flipped for WhiteIsZero; 24 and 32 bits are reordered
    // into blue, green, red.
    switch (bitsPerPixel) {
    case 8:
        if (photometric == PhotometricWhiteIsZero)
            for (uint32_t x = 0; x < width; ++x)
                row[x] = static_cast<uint8_t>(255 - row[x]);
        break;
    case 16:
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 2 * x;
            uint32_t v = bigEndian ? (uint32_t{p[0]} << 8 | p[1]) : (p[0] | uint32_t{p[1]} << 8);
            if (photometric == PhotometricWhiteIsZero)
                v = 65535 - v;
            // v / 2048 keeps the top 5 bits, 0 to 31, and 1057 = 1 + 32 + 1024 copies them to bits
            // 0, 5 and 10; white 65535 gives 31 × 1057 = 32767 = 0x7FFF, stored low byte first.
            const uint32_t grey = (v / 2048) * 1057; // the top 5 bits in red, green and blue
            row[2 * x] = static_cast<uint8_t>(grey & 0xFF);
            row[2 * x + 1] = static_cast<uint8_t>(grey >> 8);
        }
        break;
    case 24:
        for (uint32_t x = 0; x < width; ++x)
            std::swap(row[3 * x], row[3 * x + 2]);
        break;
    case 32:
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = row + 4 * x;
            if (photometric == PhotometricSeparated) {
                // Each colour is 255 less ink plus black, floored at 0: c = 100 with k = 50 gives
                // red 105, and k = 255 gives black.
                const uint32_t c = p[0], m = p[1], y = p[2], k = p[3];
                p[0] = static_cast<uint8_t>(255 - std::min<uint32_t>(255, y + k));
                p[1] = static_cast<uint8_t>(255 - std::min<uint32_t>(255, m + k));
                p[2] = static_cast<uint8_t>(255 - std::min<uint32_t>(255, c + k));
            } else {
                // Red and blue trade places; the fourth byte stays as stored.
                std::swap(p[0], p[2]);
            }
        }
        break;
    default:
        break; // 1 and 4 bits: the palette gives the colours
    }
}

// Decodes strips into the picture, row after row, top row first.
class TStripDecoder {
public:
    // The decoder keeps references to the file, directory, bitmap and progress, which must outlive
    // it; NextRow_ carries on across strips, so strips must come in row order.
    TStripDecoder(const TTIFFData& file, const TTIFFInfo& info, size_t rowBytes, uint32_t bitsPerPixel,
                  TBitmap& picture, TRowProgress& progress)
        : File_(file), Info_(info), RowBytes_(rowBytes), BitsPerPixel_(bitsPerPixel), Picture_(picture),
          Progress_(progress)
    {
    }

    // Decodes `rows` rows from `offset`; false when the strip ended early.
    bool Strip(uint64_t offset, uint32_t rows)
    {
        // An offset past the end of the file yields an empty span rather than a throw.
        const std::span<const uint8_t> data = File_.From(offset);
        switch (Info_.Compression) {
        case CompressionNone:
            return Raw(data, rows);
        case CompressionLZW:
            return LZW(data, offset, rows);
        case CompressionPackBits:
            return PackBits(data, rows);
        default:
            throw ETIFFUnsupportedError(File_.Name() +
                                        ": Unsupported Compression = " + std::to_string(Info_.Compression));
        }
    }

private:
    // Null once every row of the picture is filled, which ends a strip listing more rows than
    // remain.
    uint8_t* NextRow() { return NextRow_ < Info_.Height ? Picture_.ScanLine(static_cast<int32_t>(NextRow_)) : nullptr; }
    void RowDone(uint8_t* row)
    {
        // The predictor works on samples as stored, so it must run before ConvertRow swaps or
        // inverts them.
        if (Info_.Predictor == PredictorHorizontal)
            AddUpDifferences(row, Info_.Width, Info_.SamplesPerPixel, Info_.BitsPerSample, File_.BigEndian());
        ConvertRow(row, Info_.Width, BitsPerPixel_, Info_.Photometric, File_.BigEndian());
        ++NextRow_;
        Progress_.RowDone();
    }

    bool Raw(std::span<const uint8_t> data, uint32_t rows)
    {
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = NextRow();
            if (!row)
                return true;
            // A strip shorter than its rows stops here; the rows already copied stay in the
            // picture.
            if (data.size() < RowBytes_)
                return false;
            std::copy_n(data.data(), RowBytes_, row);
            data = data.subspan(RowBytes_);
            RowDone(row);
        }
        return true;
    }

    bool LZW(std::span<const uint8_t> data, uint64_t offset, uint32_t rows)
    {
        // Rows are clamped to what the picture still lacks so the strip never reaches past the
        // last row.
        rows = std::min(rows, Info_.Height - NextRow_);
        if (rows == 0)
            return true;
        // Rows the bitmap holds without padding are decoded in place; others go through a buffer
        // of the strip.
        const bool inPlace = RowBytes_ == Picture_.RowBytes();
        std::vector<uint8_t> buffer(inPlace ? 0 : static_cast<size_t>(rows) * RowBytes_, 0);
        const std::span<uint8_t> strip =
            inPlace ? std::span<uint8_t>(NextRow(), static_cast<size_t>(rows) * RowBytes_) : std::span<uint8_t>(buffer);
        try {
            DecodeTIFFLZW(data, strip);
        } catch (const EKorvelaError& error) {
            // The decoder's message gains the file name and the strip's offset.
            throw EKorvelaError(File_.Name() + ": " + error.what() + " in the strip at byte " + std::to_string(offset));
        }
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = NextRow();
            if (!inPlace)
                std::copy_n(strip.data() + static_cast<size_t>(r) * RowBytes_, RowBytes_, row);
            RowDone(row);
        }
        // LZW always reports the strip complete; its failures come as exceptions.
        return true;
    }

    bool PackBits(std::span<const uint8_t> data, uint32_t rows)
    {
        // One position is kept for the whole strip and handed to each row's unpacking.
        size_t at = 0;
        for (uint32_t r = 0; r < rows; ++r) {
            uint8_t* row = NextRow();
            if (!row)
                return true;
            if (!UnpackBitsRow(data, at, {row, RowBytes_}))
                return false;
            RowDone(row);
        }
        return true;
    }

    const TTIFFData& File_;
    const TTIFFInfo& Info_;
    size_t RowBytes_;
    uint32_t BitsPerPixel_;
    TBitmap& Picture_;
    TRowProgress& Progress_;
    // Index of the next bitmap row to fill, top row first.
    uint32_t NextRow_ = 0;
};

} // namespace

void ReadTIFF(std::span<const uint8_t> data, TBitmap& bitmap, const TImageProgress& progress, const std::string& name)
{
    TTIFFData file(data, name);
    // Eight bytes hold the byte-order mark, the version and the first directory's offset.
    if (data.size() < 8)
        throw EKorvelaError(name + ": Invalid TIF File: it has " + std::to_string(data.size()) +
                            " bytes, fewer than the 8 of a TIFF header");
    // The mark is read low byte first: "II" is 0x4949 and "MM" 0x4D4D; any mark but "MM" leaves
    // little-endian order.
    const uint16_t mark = static_cast<uint16_t>(data[0] | (data[1] << 8));
    file.SetBigEndian(mark == 0x4D4D);
    const uint16_t version = file.U16(2, "the version");
    if (mark != 0x4949 && mark != 0x4D4D && version != 42)
        throw EKorvelaError(
            name + ": Invalid TIF File: bytes 0 and 1 are neither \"II\" nor \"MM\" and the version at byte 2 is " +
            std::to_string(version) + ", not 42");
    const uint32_t directory = file.U32(4, "the first directory offset");
    if (directory == 0)
        throw EKorvelaError(name + ": no image: the offset of the first image directory (byte 4) is 0");
    TTIFFInfo info = ReadDirectory(file, directory);
    // Tile tags with no strip offsets send the picture on; tile tags next to strip offsets are
    // read as strips.
    if (info.Tiled && info.StripCount == 0)
        throw ETIFFUnsupportedError(name + ": the picture is stored in tiles");
    if (info.Compression != CompressionNone && info.Compression != CompressionLZW &&
        info.Compression != CompressionPackBits)
        throw ETIFFUnsupportedError(name + ": Unsupported Compression = " + std::to_string(info.Compression));

    // Three 8-bit samples give 24, one 16-bit grey sample 16.
    const uint64_t bitsPerPixel = uint64_t{info.SamplesPerPixel} * info.BitsPerSample;
    // Bilevel pictures without a map: WhiteIsZero gives index 0 white and 1 black, any other
    // interpretation the reverse.
    if (bitsPerPixel == 1 && info.Photometric != PhotometricPalette) {
        const bool whiteIsZero = info.Photometric == PhotometricWhiteIsZero;
        info.Palette[0] = whiteIsZero ? clWhite : clBlack;
        info.Palette[1] = whiteIsZero ? clBlack : clWhite;
    }
    const TPixelFormat format = FormatFor(bitsPerPixel, name, info, directory);
    // Because this follows FormatFor, a zero-size picture of an unsupported layout throws
    // ETIFFUnsupportedError instead.
    if (info.Width == 0 || info.Height == 0)
        throw EKorvelaError(name + ": Width or Height is Zero (" + std::to_string(info.Width) + " x " +
                            std::to_string(info.Height) + " pixels in the image directory at byte " +
                            std::to_string(directory) + ")");
    // Rows as stored, rounded up to whole bytes: width 10 at 1 bit gives (10 + 7) / 8 = 2 bytes.
    const uint64_t rowBytes = (uint64_t{info.Width} * bitsPerPixel + 7) / 8;
    const uint64_t pictureBytes = RowBytesFor(info.Width, format) * info.Height;
    // For the claim, a missing or zero RowsPerStrip counts as one strip of the whole height.
    const uint64_t stripRows = info.HaveRowsPerStrip && info.RowsPerStrip > 0 ? info.RowsPerStrip : info.Height;
    TPictureClaim claim;
    claim.Width = info.Width;
    claim.Height = info.Height;
    // An LZW strip whose rows the bitmap pads goes through a buffer of its own.
    const bool stripBuffer = info.Compression == CompressionLZW && rowBytes != RowBytesFor(info.Width, format);
    // Only an LZW strip whose rows the bitmap pads needs a buffer, of one strip's rows but never
    // more than the picture's.
    claim.MemoryBytes = pictureBytes + (stripBuffer ? std::min<uint64_t>(stripRows, info.Height) * rowBytes : 0);
    claim.Decoded = rowBytes * info.Height;
    claim.DataBytes = data.size();
    claim.Ratio = MaxExpansion(info.Compression);
    claim.Unit = "bytes of rows";
    CheckPictureClaim(name, claim, data.size());

    TBitmap picture(static_cast<int32_t>(info.Width), static_cast<int32_t>(info.Height), format);
    // 1 << bitsPerPixel palette entries: 2, 16 or 256.
    if (bitsPerPixel <= 8)
        picture.SetPalette(std::vector<TColor>(info.Palette.begin(), info.Palette.begin() + (1 << bitsPerPixel)));

    TRowProgress rows(progress, info.Height);
    rows.Start();
    TStripDecoder decoder(file, info, static_cast<size_t>(rowBytes), static_cast<uint32_t>(bitsPerPixel), picture,
                          rows);
    const uint32_t rowsPerStrip = info.HaveRowsPerStrip ? info.RowsPerStrip : info.Height;
    // With a single strip StripOffsets is the strip's own offset, and the strip is asked for every
    // row.
    if (info.StripCount == 1) {
        decoder.Strip(info.StripOffsets, info.Height);
    } else {
        for (uint32_t s = 0; s < info.StripCount; ++s) {
            // Strip s starts at row s × rowsPerStrip; strips listed beyond the picture's height
            // are not read.
            const uint64_t first = uint64_t{s} * rowsPerStrip;
            if (first >= info.Height)
                break;
            const uint64_t entryBytes = info.ShortStripTable ? 2 : 4;
            const uint64_t tableEntry = uint64_t{info.StripOffsets} + entryBytes * s;
            if (tableEntry + entryBytes > data.size())
                break; // a cut-off strip table ends the picture like cut-off data
            const uint32_t offset = info.ShortStripTable ? file.U16(tableEntry, "the strip table")
                                                         : file.U32(tableEntry, "the strip table");
            // A strip that ends early ends the picture; rows not reached stay as the new bitmap
            // made them.
            if (!decoder.Strip(offset, static_cast<uint32_t>(std::min<uint64_t>(rowsPerStrip, info.Height - first))))
                break;
        }
    }
    bitmap = std::move(picture);
    rows.End();
}

} // namespace kv
