// Hostile pictures against the memory rule: every file is loaded in a child process whose address
// space is limited to what the file may cost (a fixed allowance plus a small multiple of its
// size beyond what the process already has), so a reader that allocates for a size the file
// cannot back runs out of memory there instead of passing.
#include "imaging/ImageLib.h"

#include "PictureFixtures.h"
#include "platform/KVError.h"
#include "support/LimitedRun.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <new>

namespace kv {
namespace {

using test::TBytes;
namespace fs = std::filesystem;

// ---- Generators ------------------------------------------------------------------------------

void PutLE16(TBytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLE32(TBytes& out, uint32_t v)
{
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}
void PutBE32(TBytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

TBytes Deflated(const TBytes& plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    TBytes out(size);
    compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), 9);
    out.resize(size);
    return out;
}

// A GIF whose logical screen and first image have the given sizes, whose image data is a clear
// code, one pixel and the end code, after `padding` bytes of comments.
TBytes GIFFile(uint16_t screenWidth, uint16_t screenHeight, uint16_t width, uint16_t height, size_t padding)
{
    TBytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLE16(out, screenWidth);
    PutLE16(out, screenHeight);
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255}); // two global colours
    for (; padding > 0; padding -= std::min<size_t>(padding, 255)) {
        const size_t block = std::min<size_t>(padding, 255);
        out.insert(out.end(), {0x21, 0xFE, static_cast<uint8_t>(block)});
        out.insert(out.end(), block, 'x');
        out.push_back(0);
    }
    out.push_back(',');
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE16(out, width);
    PutLE16(out, height);
    out.push_back(0);
    // Code size 2: clear (4), index 0, end (5) in three-bit codes, least significant first.
    out.insert(out.end(), {2, 2, 0x44, 0x01, 0, ';'});
    return out;
}

void PutPNGChunk(TBytes& out, const char* type, const TBytes& data)
{
    PutBE32(out, static_cast<uint32_t>(data.size()));
    TBytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBE32(out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// An RGBA PNG of the given size whose image data is a few kilobytes of deflated zeros, after a
// text chunk of `padding` bytes.
TBytes PNGFile(uint32_t width, uint32_t height, size_t padding)
{
    TBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes header;
    PutBE32(header, width);
    PutBE32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutPNGChunk(out, "IHDR", header);
    TBytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    text.resize(padding, 'x');
    PutPNGChunk(out, "tEXt", text);
    PutPNGChunk(out, "IDAT", Deflated(TBytes(1 << 20, 0)));
    PutPNGChunk(out, "IEND", {});
    return out;
}

// A JPEG written by libjpeg, declared `width` x `height` pixels, after `padding` bytes of
// application segments.
TBytes JPEGFile(uint16_t width, uint16_t height, size_t padding)
{
    TBytes jpeg = test::WriteJPEG(16, 16, TBytes(16 * 16 * 3, 128));
    for (size_t at = 2; at + 9 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
            jpeg[at + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[at + 6] = static_cast<uint8_t>(height);
            jpeg[at + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[at + 8] = static_cast<uint8_t>(width);
            break;
        }
    TBytes segments;
    for (; padding > 0; padding -= std::min<size_t>(padding, 65533)) {
        const size_t block = std::min<size_t>(padding, 65533);
        segments.insert(segments.end(),
                        {0xFF, 0xEF, static_cast<uint8_t>((block + 2) >> 8), static_cast<uint8_t>(block + 2)});
        segments.insert(segments.end(), block, 'x');
    }
    jpeg.insert(jpeg.begin() + 2, segments.begin(), segments.end());
    return jpeg;
}

// An 8-bit run-length bitmap whose codes are `codeBytes` bytes of row ends and the end code.
TBytes RLE8File(uint32_t width, uint32_t height, size_t codeBytes)
{
    TBytes out = {'B', 'M'};
    PutLE32(out, static_cast<uint32_t>(54 + 8 + codeBytes));
    PutLE32(out, 0);
    PutLE32(out, 54 + 8);
    PutLE32(out, 40);
    PutLE32(out, width);
    PutLE32(out, height);
    PutLE16(out, 1);
    PutLE16(out, 8);
    PutLE32(out, 1); // RLE8
    PutLE32(out, static_cast<uint32_t>(codeBytes));
    PutLE32(out, 0);
    PutLE32(out, 0);
    PutLE32(out, 2);
    PutLE32(out, 0);
    out.insert(out.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    for (size_t i = 0; i + 2 < codeBytes; i += 2)
        out.insert(out.end(), {0, 0});
    out.insert(out.end(), {0, 1});
    return out;
}

// A grey 8-bit TIFF of one Deflate strip of a few zero rows, declared `width` x `height`,
// followed by `padding` bytes.
TBytes DeflateTIFFFile(uint32_t width, uint32_t height, size_t padding)
{
    const TBytes strip = Deflated(TBytes(4096, 0));
    TBytes out = {'I', 'I', 42, 0};
    PutLE32(out, 8);
    const struct {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {{256, 4, width},  {257, 4, height},
                   {258, 3, 8},      {259, 3, 8},
                   {262, 3, 1},      {273, 4, 8 + 2 + 8 * 12 + 4},
                   {278, 4, height}, {279, 4, static_cast<uint32_t>(strip.size())}};
    PutLE16(out, 8);
    for (const auto& e : entries) {
        PutLE16(out, e.tag);
        PutLE16(out, e.type);
        PutLE32(out, 1);
        PutLE32(out, e.value);
    }
    PutLE32(out, 0);
    out.insert(out.end(), strip.begin(), strip.end());
    out.resize(out.size() + padding, 0);
    return out;
}

// A run-length grey TGA whose data is `runs` packets of 128 pixels.
TBytes RunLengthTGAFile(uint16_t width, uint16_t height, size_t runs)
{
    TBytes out = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutLE16(out, width);
    PutLE16(out, height);
    out.insert(out.end(), {8, 0x20});
    for (size_t i = 0; i < runs; ++i)
        out.insert(out.end(), {0xFF, 77});
    return out;
}

// A compressed 8-bit PBM picture with a tiny body after an annotation chunk of `padding` bytes.
TBytes LBMFile(uint16_t width, uint16_t height, uint32_t padding)
{
    TBytes out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'B', 'M', ' ', 'A', 'N', 'N', 'O'};
    PutBE32(out, padding);
    out.resize(out.size() + padding + padding % 2, 'x');
    out.insert(out.end(), {'B',
                           'M',
                           'H',
                           'D',
                           0,
                           0,
                           0,
                           20,
                           static_cast<uint8_t>(width >> 8),
                           static_cast<uint8_t>(width),
                           static_cast<uint8_t>(height >> 8),
                           static_cast<uint8_t>(height),
                           0,
                           0,
                           0,
                           0,
                           8,
                           0,
                           1,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0,
                           0});
    out.insert(out.end(), {'B', 'O', 'D', 'Y', 0, 0, 0, 2, 0x81, 5});
    return out;
}

// ---- The child process -------------------------------------------------------------------------

// Loads `file` in a child whose address space may grow by `allowance` bytes, within 20 seconds:
// "loaded W x H", or the message that refused it.
test::TChildOutcome LoadInChild(const fs::path& file, uint64_t allowance)
{
    return test::RunInLimitedChild(
        [&] {
            TBitmap bitmap;
            LoadImageFile(bitmap, file);
            return "loaded " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height());
        },
        allowance, 20);
}

// ---- The table -------------------------------------------------------------------------------

TEST(PictureBombs, EveryReaderStaysWithinWhatTheFileJustifies)
{
    test::TTempDir folder;
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    constexpr uint64_t MiB = 1 << 20;
    const struct Case {
        const char* name;
        std::function<TBytes()> bytes; // null: `file` names an existing file
        fs::path file;
        bool loads;
        const char* message; // a fragment of "loaded W x H" or of the message
    } cases[] = {
        {"GIF: a 65535 x 8500 screen around a 1 x 1 image", [] { return GIFFile(65535, 8500, 1, 1, 200000); },
         "screen.gif", true, "loaded 1 x 1"},
        {"GIF: a 16000 x 16000 image of three codes", [] { return GIFFile(16000, 16000, 16000, 16000, 200000); },
         "lzw.gif", false, "is far more than the 2 bytes of LZW data in the file can fill"},
        {"PNG: 11000 x 11000 from 1 KB of deflated data", [] { return PNGFile(11000, 11000, 442000); }, "bomb.png",
         false, "bytes of deflated image data (IDAT) in the file can fill"},
        {"PNG: a flat 4000 x 4000 picture", [] { return test::WritePNG(4000, 4000, false, TBytes(48000000, 7)); },
         "flat.png", true, "loaded 4000 x 4000"},
        {"JPEG: declared 12000 x 12000", [] { return JPEGFile(12000, 12000, 260000); }, "bomb.jpg", false,
         "bytes of entropy-coded data in the file can fill"},
        {"BMP: 16000 x 16000 of run-length row ends", [] { return RLE8File(16000, 16000, 1000000); }, "bomb.bmp", false,
         "bytes of run-length data at byte 62 are too few for a bitmap of 16000 by 16000 pixels"},
        {"TIFF: 8 bytes without an image directory", [] { return TBytes{'I', 'I', 42, 0, 0, 0, 0, 0}; }, "empty.tif",
         false, "empty.tif: no image"},
        {"TIFF (libtiff): Deflate declared 8000 x 8000", [] { return DeflateTIFFFile(8000, 8000, 100000); }, "bomb.tif",
         false, "bytes of memory, more than a file of"},
        {"TGA: run-length 12000 x 12000", [] { return RunLengthTGAFile(12000, 12000, 600000); }, "bomb.tga", false,
         "bytes can fill: each byte makes at most 64 bytes of pixels"},
        {"LBM: 8000 x 8000 of a two-byte body", [] { return LBMFile(8000, 8000, 1100000); }, "bomb.lbm", false,
         "is far more than the 2 bytes of BODY data"},
        {"the page map of a process", nullptr, "/proc/self/pagemap", false, "one of the system's tables"},
        {"a process's status", nullptr, "/proc/self/status", false, "one of the system's tables"},
        {"a pipe", nullptr, folder / "pipe.png", false, "it is a pipe, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = c.file;
        uint64_t size = 0;
        if (c.bytes) {
            const TBytes bytes = c.bytes();
            file = folder / c.file;
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            size = bytes.size();
        }
        const test::TChildOutcome outcome = LoadInChild(file, 64 * MiB + 8 * size);
        EXPECT_EQ(outcome.Exit, c.loads ? 0 : 1) << outcome.Text << " (signal " << outcome.Signal << ")";
        EXPECT_THAT(outcome.Text, ::testing::HasSubstr(c.message));
    }
}

} // namespace
} // namespace kv
