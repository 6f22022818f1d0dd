/*
 * Runs the TIFF reader over files written by WriteTIFF and checks the colours, pixel formats and
 * header messages it produces, in both byte orders and with no compression, LZW or PackBits.
 * Layouts the reader does not decode itself must be declined with ETIFFUnsupportedError, and
 * LoadImageData must then load them through libtiff; ExpectLoadAsLibtiff compares each such load
 * pixel by pixel with test::DecodeTIFFWithLibtiff. Damaged, truncated and oversized files must be
 * refused with a message that names the file, and the bitmap must keep its old size. Read, Failure
 * and Declined wrap ReadTIFF with different ways of reporting errors, and PatchEntry rewrites
 * directory entries so that files libtiff would not write can still be built.
 */
#include "imaging/TIFFReader.h"

#include "PictureFixtures.h"
#include "imaging/ImageLib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>

namespace kv {
namespace {

using test::TBytes;
using test::TTIFFFixture;
using test::WriteTIFF;

// Uses the default options and name; any error escapes and fails the calling test.
TBitmap Read(const TBytes& bytes)
{
    TBitmap bitmap;
    ReadTIFF(bytes, bitmap);
    return bitmap;
}

// Starts from a 2 x 2 bitmap so a failed read can be checked for leaving it untouched, and returns
// "(no error)" so that an expected message comparison fails readably.
std::string Failure(const TBytes& bytes)
{
    TBitmap bitmap(2, 2);
    try {
        ReadTIFF(bytes, bitmap);
    } catch (const EKorvelaError& e) {
        EXPECT_EQ(bitmap.Width(), 2) << "a failed read replaced the picture";
        return e.what();
    }
    return "(no error)";
}

// Byte i is i * step modulo 256: Ramp(12, 20) gives 0, 20, ..., 220, while Ramp(400) wraps after
// 255.
TBytes Ramp(size_t count, uint8_t step = 1)
{
    TBytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * step);
    return bytes;
}

// Every layout the reader knows, in both byte orders and all three compressions, against the
// colours libtiff wrote.
TEST(TIFFReader, LayoutsAndCompressionsGiveTheWrittenColours)
{
    struct Case {
        const char* name;
        uint16_t bits, samples, photometric;
        // Rows are packed at the case's bit depth with each row padded to a whole byte. For the
        // 1-bit cases that means one byte per row: 0x50 = 0101 0000 makes pixel 0 a 0 and pixel 3
        // a 1, and 0xF0 makes pixel (1,2) a 1.
        TBytes pixels; // 4 x 3 pixels
        TPixelFormat format;
        std::vector<TColor> expected; // pixels (0,0), (3,0), (1,2)
    };
    // Worked values: in the 4-bit case, (3,0) is the low nibble of 0x23 and (1,2) the high nibble
    // of 0x89. In Ramp(12, 20), pixel 3 is 60 and pixel 9 is 180, which become 195 and 75 when
    // white is zero. In the RGB cases, pixels 3 and 9 start at bytes 9 and 27 with step 7, and at
    // bytes 12 and 36 with step 5.
    const Case cases[] = {
        {"1-bit black is zero", 1, 1, 1, {0x50, 0x00, 0xF0}, pf1bit, {clBlack, clWhite, clWhite}},
        {"1-bit white is zero", 1, 1, 0, {0x50, 0x00, 0xF0}, pf1bit, {clWhite, clBlack, clBlack}},
        {"4-bit grey ramp",
         4,
         1,
         1,
         {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB},
         pf4bit,
         {RGBColor(0, 0, 0), RGBColor(3, 3, 3), RGBColor(9, 9, 9)}},
        {"8-bit grey",
         8,
         1,
         1,
         Ramp(12, 20),
         pf8bit,
         {RGBColor(0, 0, 0), RGBColor(60, 60, 60), RGBColor(180, 180, 180)}},
        {"8-bit white is zero",
         8,
         1,
         0,
         Ramp(12, 20),
         pf8bit,
         {RGBColor(255, 255, 255), RGBColor(195, 195, 195), RGBColor(75, 75, 75)}},
        {"24-bit RGB",
         8,
         3,
         2,
         Ramp(36, 7),
         pf24bit,
         {RGBColor(0, 7, 14), RGBColor(63, 70, 77), RGBColor(189, 196, 203)}},
        {"32-bit RGBA",
         8,
         4,
         2,
         Ramp(48, 5),
         pf32bit,
         {RGBColor(0, 5, 10), RGBColor(60, 65, 70), RGBColor(180, 185, 190)}},
    };
    // 7 layouts x 2 byte orders x 3 compressions (1 none, 5 LZW, 32773 PackBits) gives 42 files,
    // and each is checked at the same three pixels.
    for (const Case& c : cases)
        for (const bool big : {false, true})
            for (const uint16_t compression : {uint16_t{1}, uint16_t{5}, uint16_t{32773}}) {
                SCOPED_TRACE(std::string(c.name) + (big ? ", big-endian" : ", little-endian") + ", compression " +
                             std::to_string(compression));
                TTIFFFixture fixture;
                fixture.BitsPerSample = c.bits;
                fixture.SamplesPerPixel = c.samples;
                fixture.Photometric = c.photometric;
                fixture.Compression = compression;
                fixture.BigEndian = big;
                fixture.Pixels = c.pixels;
                const TBitmap bitmap = Read(WriteTIFF(fixture));
                ASSERT_EQ(bitmap.Width(), 4);
                ASSERT_EQ(bitmap.Height(), 3);
                EXPECT_EQ(bitmap.PixelFormat(), c.format);
                EXPECT_EQ(bitmap.GetPixel(0, 0), c.expected[0]);
                EXPECT_EQ(bitmap.GetPixel(3, 0), c.expected[1]);
                EXPECT_EQ(bitmap.GetPixel(1, 2), c.expected[2]);
            }
}

TEST(TIFFReader, PaletteCMYKAndSixteenBitGrey)
{
    // A palette picture (Photometric 3) stores 256 reds, then 256 greens, then 256 blues as 16-bit
    // values. Only the high byte of each value reaches the colour, so the low bytes 00, FF and 34
    // must not matter.
    TTIFFFixture palette;
    palette.Photometric = 3;
    palette.ColorMap.assign(3 * 256, 0);
    palette.ColorMap[7] = 0xAB00;       // red of entry 7
    palette.ColorMap[256 + 7] = 0x12FF; // green
    palette.ColorMap[512 + 7] = 0xCD34; // blue
    palette.Pixels.assign(12, 7);
    EXPECT_EQ(Read(WriteTIFF(palette)).GetPixel(2, 1), RGBColor(0xAB, 0x12, 0xCD));

    // Photometric 5 is separated CMYK: no ink gives white, full cyan alone gives (0, 255, 255),
    // and full black ink gives black.
    TTIFFFixture cmyk;
    cmyk.SamplesPerPixel = 4;
    cmyk.Photometric = 5;
    cmyk.Width = 3;
    cmyk.Height = 1;
    cmyk.Pixels = {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255};
    const TBitmap inks = Read(WriteTIFF(cmyk));
    EXPECT_EQ(inks.GetPixel(0, 0), clWhite);
    EXPECT_EQ(inks.GetPixel(1, 0), RGBColor(0, 255, 255)); // cyan
    EXPECT_EQ(inks.GetPixel(2, 0), clBlack);               // the last pixel converted exactly once

    // A 16-bit grey sample keeps only its top five bits, repeated in each 5-bit field of pf15bit.
    // 65535 gives 31 in all three fields, which is 32767, and 2047 (0x07FF) has top bits 00000,
    // which gives 0.
    TTIFFFixture grey16;
    grey16.BitsPerSample = 16;
    grey16.Width = 2;
    grey16.Height = 1;
    grey16.Pixels = {0xFF, 0xFF, 0xFF, 0x07}; // 65535 and 2047, low byte first
    const TBitmap grey = Read(WriteTIFF(grey16));
    EXPECT_EQ(grey.PixelFormat(), pf15bit);
    EXPECT_EQ(grey.GetValue(0, 0), 32767u);
    EXPECT_EQ(grey.GetValue(1, 0), 0u);
}

// Three strips of 16 rows for 40 rows decode 16, 16 and 8 rows, the file's first row on top.
TEST(TIFFReader, StripsFillThePictureTopDown)
{
    // The rows checked are the first and last of each strip. The largest value, 39 * 6 + 2 = 236,
    // still fits a byte, so no row is mistaken for another.
    for (const uint16_t compression : {uint16_t{1}, uint16_t{5}, uint16_t{32773}}) {
        TTIFFFixture fixture;
        fixture.Width = 3;
        fixture.Height = 40;
        fixture.RowsPerStrip = 16;
        fixture.Compression = compression;
        for (uint32_t y = 0; y < 40; ++y)
            for (int x = 0; x < 3; ++x)
                fixture.Pixels.push_back(static_cast<uint8_t>(y * 6 + static_cast<uint32_t>(x)));
        const TBitmap bitmap = Read(WriteTIFF(fixture));
        for (int32_t y : {0, 15, 16, 31, 32, 39})
            EXPECT_EQ(bitmap.GetValue(2, y), static_cast<uint32_t>(y * 6 + 2)) << "row " << y << ", " << compression;
    }
}

// Wraps a literal byte list for files built by hand, such as a header with no directory.
TBytes HandMade(std::initializer_list<uint8_t> header)
{
    return TBytes(header);
}

// Sets the value of entry `tag` of a little-endian file's first directory to a LONG.
void PatchEntry(TBytes& bytes, uint16_t tag, uint32_t value)
{
    // The directory offset is the little-endian LONG at bytes 4 to 7. The top byte is widened to
    // uint32_t before the shift so that a byte of 0x80 or more is not shifted into the sign of an
    // int. A big-endian file would be misread here.
    const uint32_t directory = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (uint32_t(bytes[7]) << 24);
    const uint16_t entries = static_cast<uint16_t>(bytes[directory] | (bytes[directory + 1] << 8));
    for (uint16_t e = 0; e < entries; ++e) {
        // Each entry is 12 bytes: tag, type, count and a 4-byte value field. The count is left
        // unchanged, so this only suits entries holding one value, such as 256 width, 257 height,
        // 259 compression and 317 predictor.
        uint8_t* entry = bytes.data() + directory + 2 + 12 * e;
        if ((entry[0] | (entry[1] << 8)) != tag)
            continue;
        entry[2] = 4; // LONG
        entry[3] = 0;
        for (int i = 0; i < 4; ++i)
            entry[8 + i] = static_cast<uint8_t>(value >> (8 * i));
        return;
    }
    // Reached only when no entry has the tag; the bytes are then left unchanged.
    ADD_FAILURE() << "no entry " << tag;
}

TEST(TIFFReader, HeaderRulesAndMessages)
{
    // A file without an image directory holds no picture: refused, and the bitmap keeps its own.
    TBitmap kept(2, 2);
    EXPECT_THAT(
        [&] {
            // An 8-byte little-endian header whose directory offset is 0.
            ReadTIFF(HandMade({'I', 'I', 42, 0, 0, 0, 0, 0}), kept, {}, "empty.tif");
        },
        ::testing::ThrowsMessage<EKorvelaError>(
            ::testing::StrEq("empty.tif: no image: the offset of the first image directory (byte 4) is 0")));
    EXPECT_EQ(kept.Width(), 2);

    TTIFFFixture fixture;
    fixture.Pixels = Ramp(12);
    // The reader accepts a file when either the byte-order mark or the version is right: version
    // 43 with "II", or an unknown mark with version 42. It refuses the file only when both are
    // wrong. 11 is the last byte of Ramp(12), so the whole picture was read.
    TBytes version43 = WriteTIFF(fixture);
    version43[2] = 43;
    EXPECT_EQ(Read(version43).GetValue(3, 2), 11u);
    TBytes otherMark = WriteTIFF(fixture);
    otherMark[0] = otherMark[1] = 'X'; // read as little-endian because the version is 42
    EXPECT_EQ(Read(otherMark).GetValue(3, 2), 11u);
    TBytes bad = WriteTIFF(fixture);
    bad[0] = 'X';
    bad[2] = 43;
    EXPECT_EQ(Failure(bad), "TIFF file: Invalid TIF File: bytes 0 and 1 are neither \"II\" nor \"MM\" and the "
                            "version at byte 2 is 43, not 42");

    TTIFFFixture twelve = fixture;
    twelve.BitsPerSample = 12;
    twelve.Pixels = Ramp(18);
    // Without a file name the message begins "TIFF file: ".
    EXPECT_THAT(Failure(WriteTIFF(twelve)),
                ::testing::MatchesRegex("TIFF file: Unsupported Bits/Pixel: 12 \\(1 samples "
                                        "of 12 bits, in the image directory at byte [0-9]+\\)"));
    TBytes compression7 = WriteTIFF(fixture);
    // Compression 7 must raise ETIFFUnsupportedError in particular; any other exception escapes
    // the catch and fails the test.
    PatchEntry(compression7, 259, 7);
    try {
        TBitmap bitmap;
        ReadTIFF(compression7, bitmap);
        ADD_FAILURE() << "read";
    } catch (const ETIFFUnsupportedError& e) {
        EXPECT_STREQ(e.what(), "TIFF file: Unsupported Compression = 7");
    }
    TBytes zeroWidth = WriteTIFF(fixture);
    // A zero width is refused as a fault, not declined for libtiff.
    PatchEntry(zeroWidth, 256, 0);
    EXPECT_THAT(Failure(zeroWidth), ::testing::StartsWith("TIFF file: Width or Height is Zero (0 x 3 pixels in the "
                                                          "image directory at byte "));
}

// Deflate and tiles are left to libtiff: the user still gets the picture.
TEST(TIFFReader, UnsupportedFilesLoadThroughTheLibrary)
{
    // Compression 8 (deflate) and a 16-pixel tile grid over a 20 x 20 picture are both outside the
    // reader. The upper-case ".TIF" name must still lead LoadImageData to libtiff.
    TTIFFFixture deflate;
    deflate.Compression = 8;
    deflate.Pixels = Ramp(12, 9);
    TTIFFFixture tiled;
    tiled.Width = tiled.Height = 20;
    tiled.TileSize = 16;
    tiled.Pixels = Ramp(400);
    for (const TTIFFFixture* fixture : {&deflate, &tiled}) {
        const TBytes bytes = WriteTIFF(*fixture);
        TBitmap bitmap;
        LoadImageData(bitmap, bytes, "scan.TIF");
        ASSERT_EQ(bitmap.Width(), static_cast<int32_t>(fixture->Width));
        // In row-major 8-bit grey, index Width + 3 is pixel (3,1): 23 in the tiled Ramp(400), and
        // 63 in the deflate Ramp(12, 9) at 4 pixels per row.
        const uint8_t grey = fixture->Pixels[fixture->Width + 3];
        EXPECT_EQ(bitmap.GetPixel(3, 1), RGBColor(grey, grey, grey));
    }
}

// A 7 x 5 picture of `samples` samples of `bits` bits whose neighbours differ by large steps, so
// that horizontal differences wrap around. A 16-bit sample's low byte lies 90 from its high byte
// h: libtiff's 8-bit decode of it (the nearest multiple of 257) is h, its top 5 bits are those of
// h, and swapped bytes would differ.
TBytes Pattern(uint16_t bits, uint16_t samples)
{
    TBytes pixels;
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 7; ++x)
            for (uint32_t s = 0; s < samples; ++s) {
                // The large multipliers and the (x * y % 3) * 200 term make neighbouring samples
                // jump by wrapping amounts, which exercises predictor 2 sums modulo 256.
                const auto h = static_cast<uint8_t>(x * 97 + y * 41 + s * 59 + (x * y % 3) * 200 + 13);
                if (bits == 8) {
                    pixels.push_back(h);
                    continue;
                }
                // The low byte stays in range: an h below 128 gives at most 217, and any other h
                // gives at least 38. memcpy stores the sample in the machine's own byte order.
                const auto sample = static_cast<uint16_t>(h * 256 + (h < 128 ? h + 90 : h - 90));
                uint8_t bytes[2];
                std::memcpy(bytes, &sample, 2);
                pixels.insert(pixels.end(), bytes, bytes + 2);
            }
    return pixels;
}

// Our pixel (x, y) against libtiff's decode of it, at the precision of the bitmap's format.
void ExpectPixelAsLibtiff(const TBitmap& bitmap, int32_t x, int32_t y, uint32_t abgr)
{
    // pf15bit holds red in bits 10 to 14, green in bits 5 to 9 and blue in bits 0 to 4, so each is
    // compared with libtiff's 8-bit channel shifted down by 3.
    if (bitmap.PixelFormat() == pf15bit) {
        const uint32_t v = bitmap.GetValue(x, y);
        ASSERT_EQ((v >> 10) & 31, TIFFGetR(abgr) >> 3) << "pixel " << x << ", " << y;
        ASSERT_EQ((v >> 5) & 31, TIFFGetG(abgr) >> 3) << "pixel " << x << ", " << y;
        ASSERT_EQ(v & 31, TIFFGetB(abgr) >> 3) << "pixel " << x << ", " << y;
        return;
    }
    ASSERT_EQ(bitmap.GetPixel(x, y),
              RGBColor(uint8_t(TIFFGetR(abgr)), uint8_t(TIFFGetG(abgr)), uint8_t(TIFFGetB(abgr))))
        << "pixel " << x << ", " << y;
    // In pf32bit, alpha is the fourth byte of each 4-byte pixel.
    if (bitmap.PixelFormat() == pf32bit) {
        ASSERT_EQ(bitmap.ScanLine(y)[4 * x + 3], TIFFGetA(abgr)) << "alpha of pixel " << x << ", " << y;
    }
}

// Loads the fixture, by the reader itself when `ours`, else through the loader after the reader
// declined it, and compares every pixel with libtiff's decode.
void ExpectLoadAsLibtiff(const TTIFFFixture& fixture, const std::string& name, bool ours)
{
    const TBytes bytes = WriteTIFF(fixture);
    // One ABGR word per pixel, indexed as y * Width + x, top row first.
    const std::vector<uint32_t> expected = test::DecodeTIFFWithLibtiff(bytes);
    ASSERT_EQ(expected.size(), size_t{fixture.Width} * fixture.Height) << "libtiff cannot decode its own file";
    TBitmap bitmap;
    try {
        if (ours) {
            ReadTIFF(bytes, bitmap, {}, name);
        } else {
            // When the layout is not ours, the reader must decline with ETIFFUnsupportedError
            // before the loader is allowed to fall back to libtiff.
            EXPECT_THROW(ReadTIFF(bytes, bitmap, {}, name), ETIFFUnsupportedError);
            LoadImageData(bitmap, bytes, "layout.tif");
        }
    } catch (const EKorvelaError& e) {
        FAIL() << e.what();
    }
    ASSERT_EQ(bitmap.Width(), static_cast<int32_t>(fixture.Width));
    ASSERT_EQ(bitmap.Height(), static_cast<int32_t>(fixture.Height));
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x)
            ExpectPixelAsLibtiff(bitmap, x, y, expected[size_t(y) * fixture.Width + size_t(x)]);
}

// Every layout libtiff writes in strips (compression and predictor, contiguous or separate planes,
// 8 or 16-bit samples, grey, grey+alpha, RGB and RGBA, both byte orders) loads as libtiff decodes
// it. The layouts the reader knows it decodes itself; the others it hands to libtiff.
TEST(TIFFReader, EveryStripLayoutLoadsAsLibtiffDecodesIt)
{
    struct Coding {
        const char* name;
        uint16_t compression, predictor;
    };
    // Predictor 2 is horizontal differencing; "zip" is compression 8, which only libtiff decodes.
    const Coding codings[] = {{"none", 1, 1},  {"packbits", 32773, 1}, {"lzw", 5, 1},
                              {"lzw:2", 5, 2}, {"zip", 8, 1},          {"zip:2", 8, 2}};
    // 6 codings x 2 plane layouts x 2 depths x 4 sample counts x 2 byte orders gives 192 files,
    // each in strips of 2, 2 and 1 rows.
    for (const Coding& coding : codings)
        for (const bool separate : {false, true})
            for (const uint16_t bits : {uint16_t{8}, uint16_t{16}})
                for (const uint16_t samples : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}})
                    for (const bool big : {false, true}) {
                        const std::string name = std::string(coding.name) + (separate ? " separate " : " contig ") +
                                                 std::to_string(samples) + " x " + std::to_string(bits) + " bits" +
                                                 (big ? " big-endian" : " little-endian");
                        SCOPED_TRACE(name);
                        TTIFFFixture fixture;
                        fixture.Width = 7;
                        fixture.Height = 5;
                        fixture.RowsPerStrip = 2;
                        fixture.BitsPerSample = bits;
                        fixture.SamplesPerPixel = samples;
                        fixture.Photometric = samples >= 3 ? 2 : 1;
                        fixture.AssociatedAlpha = true; // libtiff's decode premultiplies other alpha
                        fixture.Compression = coding.compression;
                        fixture.Predictor = coding.predictor;
                        fixture.SeparatePlanes = separate;
                        fixture.BigEndian = big;
                        fixture.Pixels = Pattern(bits, samples);
                        // The reader decodes a file itself only if it is not deflate, it is 8-bit
                        // with 1, 3 or 4 samples or 16-bit grey, and its planes are contiguous or
                        // it has one sample. For example, lzw:2 contig 3 x 8 is ours, while
                        // packbits separate 3 x 8 and any zip file are declined.
                        const bool ours = coding.compression != 8 && (bits == 8 ? samples != 2 : samples == 1) &&
                                          (!separate || samples == 1);
                        ExpectLoadAsLibtiff(fixture, name, ours);
                    }
}

// What the reader declines for libtiff, or "(not declined)".
std::string Declined(const TBytes& bytes)
{
    // A decline returns its bare message; any other EKorvelaError gets a "(refused) " prefix, so a
    // test expecting a decline cannot match a refusal.
    TBitmap bitmap;
    try {
        ReadTIFF(bytes, bitmap);
    } catch (const ETIFFUnsupportedError& e) {
        return e.what();
    } catch (const EKorvelaError& e) {
        return std::string("(refused) ") + e.what();
    }
    return "(not declined)";
}

// Layouts the reader does not decode itself are declined for libtiff, saying what they are.
TEST(TIFFReader, UnknownLayoutsAreDeclinedByWhatTheyAre)
{
    // 3 samples of 16 bits is reported as 48 bits per pixel.
    TTIFFFixture rgb16;
    rgb16.BitsPerSample = 16;
    rgb16.SamplesPerPixel = 3;
    rgb16.Photometric = 2;
    rgb16.Pixels = Ramp(72);
    EXPECT_THAT(Declined(WriteTIFF(rgb16)),
                ::testing::MatchesRegex("TIFF file: Unsupported Bits/Pixel: 48 \\(3 samples of "
                                        "16 bits, in the image directory at byte [0-9]+\\)"));
    TTIFFFixture greyAlpha;
    greyAlpha.SamplesPerPixel = 2;
    greyAlpha.Pixels = Ramp(24);
    EXPECT_THAT(Declined(WriteTIFF(greyAlpha)),
                ::testing::StartsWith("TIFF file: Unsupported Photometric Interpretation = 1 (2 samples of 8 bits, "));
    TTIFFFixture planes = rgb16;
    planes.BitsPerSample = 8;
    planes.SeparatePlanes = true;
    planes.Pixels = Ramp(36);
    EXPECT_THAT(Declined(WriteTIFF(planes)),
                ::testing::StartsWith("TIFF file: Unsupported Planar Configuration = 2 (3 samples of 8 bits, "));
    TTIFFFixture differenced;
    differenced.Compression = 5;
    differenced.Predictor = 2;
    differenced.Pixels = Ramp(12);
    TBytes floatPredictor = WriteTIFF(differenced);
    // Predictor 3 is patched in because the fixture does not write it.
    PatchEntry(floatPredictor, 317, 3);
    EXPECT_THAT(Declined(floatPredictor),
                ::testing::StartsWith("TIFF file: Unsupported Predictor = 3 (1 samples of 8 "
                                      "bits, compression 5, in the image directory at byte "));

    // A picture stored bottom row first loads the right way up.
    TTIFFFixture bottomUp;
    // Orientation 4 puts row 0 at the bottom, with column 0 on the left.
    bottomUp.Orientation = 4;
    bottomUp.Pixels = Ramp(12, 20);
    const TBytes bytes = WriteTIFF(bottomUp);
    EXPECT_THAT(Declined(bytes),
                ::testing::StartsWith("TIFF file: Unsupported Orientation = 4 (1 samples of 8 bits, "));
    ExpectLoadAsLibtiff(bottomUp, "bottom up", false);
    TBitmap bitmap;
    LoadImageData(bitmap, bytes, "bottom-up.tif");
    // With 4 pixels per row, Ramp(12, 20) puts 160 at index 8, the start of the file's third and
    // last row.
    EXPECT_EQ(bitmap.GetPixel(0, 0), RGBColor(160, 160, 160)); // the file's last row
}

// Damage stays a refusal naming the file, whatever the layout: it does not go to libtiff.
TEST(TIFFReader, DamagedFilesAreRefusedNamingTheFile)
{
    // A layout the reader declines, with the file cut short. Truncation must still be a refusal
    // and must not be passed to libtiff.
    TTIFFFixture planes;
    planes.SamplesPerPixel = 3;
    planes.Photometric = 2;
    planes.SeparatePlanes = true;
    planes.Compression = 5;
    planes.Predictor = 2;
    planes.Pixels = Ramp(36, 7);
    const TBytes whole = WriteTIFF(planes);
    const TBytes cut(whole.begin(), whole.end() - 20); // the image directory comes last
    TTIFFFixture differenced;
    differenced.Compression = 5;
    differenced.Predictor = 2;
    differenced.Pixels = Ramp(12, 9);
    TBytes badCode = WriteTIFF(differenced);
    // Four 0xFF bytes at the start of the LZW strip form a code the decoder rejects, and the
    // message gives the strip's offset.
    std::fill_n(badCode.begin() + 8, 4, uint8_t{0xFF}); // the strip follows the header
    for (const auto& [bytes, message] : {std::pair{cut, "cut.tif: Invalid TIF File: "},
                                         std::pair{badCode, "cut.tif: Invalid LZW Code in the strip at byte 8"}}) {
        TBitmap bitmap(2, 2);
        EXPECT_THAT([&] { LoadImageData(bitmap, bytes, "cut.tif"); },
                    ::testing::ThrowsMessage<EKorvelaError>(::testing::StartsWith(message)));
        EXPECT_EQ(bitmap.Width(), 2);
    }
}

// Every prefix of a valid file, in a buffer of exactly its size, loads with the declared size or
// fails with a message that names the file and leaves the picture as it was.
TEST(TIFFReader, EveryTruncatedFileFailsCleanly)
{
    // 5 x 7 RGB pixels (105 bytes) in 4 strips. Each length from 0 to one short of the whole file
    // is tried.
    for (const uint16_t compression : {uint16_t{1}, uint16_t{5}, uint16_t{32773}}) {
        TTIFFFixture fixture;
        fixture.Width = 5;
        fixture.Height = 7;
        fixture.SamplesPerPixel = 3;
        fixture.Photometric = 2;
        fixture.RowsPerStrip = 2;
        fixture.Compression = compression;
        fixture.Pixels = Ramp(105, 3);
        const TBytes whole = WriteTIFF(fixture);
        for (size_t n = 0; n < whole.size(); ++n) {
            SCOPED_TRACE("compression " + std::to_string(compression) + ", cut to " + std::to_string(n));
            // The prefix is copied into its own buffer of exactly n bytes, so any read past its
            // end is out of bounds.
            const TBytes prefix(whole.begin(), whole.begin() + static_cast<long>(n));
            TBitmap bitmap(2, 2);
            try {
                ReadTIFF(prefix, bitmap, {}, "cut.tif");
                EXPECT_EQ(bitmap.Width(), 5);
                EXPECT_EQ(bitmap.Height(), 7);
            } catch (const EKorvelaError& e) {
                EXPECT_THAT(e.what(), ::testing::StartsWith("cut.tif: "));
                EXPECT_EQ(bitmap.Width(), 2) << "a failed read replaced the picture";
            }
        }
    }
}

TEST(TIFFReader, HugeDeclaredPicturesAreRefusedBeforeAllocating)
{
    TTIFFFixture fixture;
    fixture.Pixels = Ramp(12);
    TBytes bytes = WriteTIFF(fixture);
    // 60000 x 4000 is 240 million pixels, which is under the 268435456-pixel limit, but is refused
    // because it is far more than the file can hold. 60000 x 60000 is 3.6 billion pixels and hits
    // the limit itself.
    PatchEntry(bytes, 256, 60000);
    PatchEntry(bytes, 257, 4000);
    EXPECT_THAT(Failure(bytes), ::testing::HasSubstr("TIFF file: a picture of 60000 x 4000 pixels is far more than"));
    PatchEntry(bytes, 257, 60000);
    EXPECT_THAT(Failure(bytes), ::testing::HasSubstr("TIFF file: a picture of 60000 x 60000 pixels is more than the "
                                                     "268435456 pixels"));
}

} // namespace
} // namespace kv
