// The PNG writer's files read back pixel for pixel by decoders that are not ours: libpng (the
// system's), Pillow and pngcheck's checks of every chunk, over pictures that take each of the
// file's forms, odd sizes and the joins between bands compressed on their own.
#include "imaging/PNGWriter.h"

#include "platform/KVError.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace kv {
namespace {

using TBytes = std::vector<uint8_t>;

// One picture to write: a generator that each test calls afresh, the header fields the written
// file must declare, and the options handed to EncodePNG (default-constructed unless the case
// gives them).
struct TPictureCase {
    const char* Name;
    std::function<TBitmap()> Make;
    int ColorType; // what the file should be: 0 grey, 2 RGB, 3 palette
    // Palette depths follow the number of distinct colours: 2 give 1 bit, 3 give 2, 5 to 16 give
    // 4, and 200 give 8.
    int BitDepth;
    TPNGOptions Options{};
};

TBitmap Painted(int32_t width, int32_t height, TPixelFormat format,
                const std::function<TColor(int32_t, int32_t)>& color)
{
    TBitmap bitmap(width, height, format);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            bitmap.SetPixel(x, y, color(x, y));
    return bitmap;
}

// Deterministic: each pixel seeds its own generator from its coordinates, so calling Make twice
// yields the same bitmap, which both reading tests rely on; (0, 0) seeds with 1.
TColor Noise(int32_t x, int32_t y)
{
    std::minstd_rand random(uint32_t(x * 7919 + y * 104729 + 1));
    // Keeps the low 24 bits of the generator's output.
    return TColor(random()) & 0xFFFFFF;
}

// Elevation bands with a few contour-coloured steps, as a coloured map has.
TColor MapColor(int32_t x, int32_t y, int colors)
{
    // The x * y / 97 term bends the diagonal bands; x = 41, y = 0 gives (123 + 0 + 0) / 41 = 3, so
    // band 3 when colors is 10.
    const int band = ((x * 3 + y * 5 + (x * y) / 97) / 41) % colors;
    // Band 3 gives (60, 222, 60): red 20 * 3, green 255 - 33, and blue 60 because the band is odd.
    return RGBColor(uint8_t(20 * band), uint8_t(255 - 11 * band), uint8_t(band % 2 ? 60 : 200));
}

std::vector<TPictureCase> PictureCases()
{
    return {
        {"RGB gradient, more than 256 colours",
         [] {
             return Painted(301, 203, pf24bit,
                            [](int32_t x, int32_t y) { return RGBColor(uint8_t(x), uint8_t(y), uint8_t(x * y)); });
         },
         2, 8},
        {"greys only, more than 16",
         [] {
             return Painted(517, 19, pf24bit, [](int32_t x, int32_t y) {
                 // The sum wraps in 8 bits, so with 517 columns all 256 greys occur, for example x
                 // = 300, y = 2 gives 306 - 256 = 50; the file should therefore be 8-bit grey, not
                 // a palette.
                 const auto v = uint8_t(x + 3 * y);
                 return RGBColor(v, v, v);
             });
         },
         0, 8},
        {"ten colours: 4-bit palette, odd width",
         [] { return Painted(333, 77, pf24bit, [](int32_t x, int32_t y) { return MapColor(x, y, 10); }); }, 3, 4},
        {"two colours: 1-bit palette, width not a multiple of 8",
         [] { return Painted(13, 5, pf24bit, [](int32_t x, int32_t y) { return (x + y) % 3 ? clWhite : clRed; }); }, 3,
         1},
        {"three colours: 2-bit palette",
         [] { return Painted(7, 9, pf24bit, [](int32_t x, int32_t y) { return MapColor(x, y * 9, 3); }); }, 3, 2},
        {"200 colours: 8-bit palette",
         [] { return Painted(250, 40, pf24bit, [](int32_t x, int32_t y) { return MapColor(x, y * 7, 200); }); }, 3, 8},
        {"257 colours: RGB",
         [] {
             // Red wraps at x = 256, but blue adds x / 256, so column 256 differs from column 0
             // and exactly 257 colours appear per row, one too many for a palette.
             return Painted(257, 3, pf24bit,
                            [](int32_t x, int32_t y) { return RGBColor(uint8_t(x), 7, uint8_t(y + x / 256)); });
         },
         2, 8},
        {"1 x 1", [] { return Painted(1, 1, pf24bit, [](int32_t, int32_t) { return RGBColor(1, 2, 3); }); }, 3, 1},
        {"wide noise", [] { return Painted(6001, 3, pf24bit, Noise); }, 2, 8},
        {"tall, five colours",
         [] { return Painted(2, 5001, pf24bit, [](int32_t x, int32_t y) { return MapColor(x * 50, y, 5); }); }, 3, 4},
        {"32-bit pixels",
         [] {
             return Painted(99, 45, pf32bit,
                            [](int32_t x, int32_t y) { return RGBColor(uint8_t(x * 2), uint8_t(y * 5), 9); });
         },
         2, 8},
        {"8-bit bitmap with its palette", [] { return Painted(64, 33, pf8bit, Noise); }, 3, 8},
        {"8-bit greys through a palette with repeated and unused entries",
         [] {
             // Entries 2k and 2k + 1 hold the same grey k, and values reach only 199, so entries
             // 200 to 255 go unused; the writer must still find a grey picture.
             TBitmap bitmap(300, 20, pf8bit);
             std::vector<TColor> palette;
             for (int i = 0; i < 256; ++i)
                 palette.push_back(RGBColor(uint8_t(i / 2), uint8_t(i / 2), uint8_t(i / 2)));
             bitmap.SetPalette(palette);
             for (int32_t y = 0; y < bitmap.Height(); ++y)
                 for (int32_t x = 0; x < bitmap.Width(); ++x)
                     bitmap.SetValue(x, y, uint32_t((x + 3 * y) % 200));
             return bitmap;
         },
         0, 8},
        {"8-bit, five colours of a larger palette that repeats one",
         [] {
             TBitmap bitmap(45, 7, pf8bit);
             std::vector<TColor> palette;
             for (int i = 0; i < 40; ++i)
                 palette.push_back(RGBColor(uint8_t(6 * i), uint8_t(255 - 6 * i), 90));
             // Indices 5 and 17 now share a colour, so the six indices used below make five
             // distinct colours and the case expects a 4-bit palette.
             palette[17] = palette[5];
             bitmap.SetPalette(palette);
             const uint32_t used[] = {2, 5, 17, 30, 31, 39};
             // Each pixel picks used[(x * 7 + y) % 6], so all six indices appear in every row.
             for (int32_t y = 0; y < bitmap.Height(); ++y)
                 for (int32_t x = 0; x < bitmap.Width(); ++x)
                     bitmap.SetValue(x, y, used[(x * 7 + y) % 6]);
             return bitmap;
         },
         3, 4},
        {"4-bit bitmap", [] { return Painted(31, 17, pf4bit, Noise); }, 3, 4},
        {"1-bit bitmap", [] { return Painted(29, 3, pf1bit, Noise); }, 3, 1},
        {"15-bit bitmap", [] { return Painted(40, 40, pf15bit, Noise); }, 2, 8},
        {"a band per row on three threads, RGB",
         [] {
             // Every fourth row (y % 4 == 0) takes one of three map colours and the other rows are
             // noise.
             return Painted(97, 61, pf24bit,
                            [](int32_t x, int32_t y) { return y % 4 ? Noise(x, y) : MapColor(x, y, 3); });
         },
         2, 8, TPNGOptions{3, 1}},
        {"small bands on four threads, palette",
         [] { return Painted(1001, 300, pf24bit, [](int32_t x, int32_t y) { return MapColor(x, y, 10); }); }, 3, 4,
         TPNGOptions{4, 4096}},
        {"the default bands of a large RGB picture",
         [] {
             return Painted(1500, 1500, pf24bit, [](int32_t x, int32_t y) {
                 // x * y / 1000 reaches 2250 and wraps in 8 bits, so red varies across the picture
                 // and the colour count goes well past 256.
                 return MapColor(x, y, 12) ^ RGBColor(uint8_t(x * y / 1000), 0, 0);
             });
         },
         2, 8},
    };
}

// Rows top to bottom, three bytes a pixel in red, green, blue order with no row padding: the
// layout of libpng's PNG_FORMAT_RGB at stride 0 and of Pillow's convert('RGB').tobytes().
TBytes ExpectedRGB(const TBitmap& bitmap)
{
    TBytes rgb;
    for (int32_t y = 0; y < bitmap.Height(); ++y)
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const TColor color = bitmap.GetPixel(x, y);
            rgb.insert(rgb.end(), {RedOf(color), GreenOf(color), BlueOf(color)});
        }
    return rgb;
}

// libpng's reading of the file as 8-bit RGB; the header's colour type and bit depth too.
TBytes DecodeWithLibpng(const std::string& file, png_uint_32& width, png_uint_32& height, int& colorType, int& bitDepth)
{
    // The simplified API needs a zeroed png_image with its version set before the header is read.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_NE(png_image_begin_read_from_memory(&image, file.data(), file.size()), 0) << image.message;
    // Set after the header is read, so libpng converts whatever the file holds (grey, palette,
    // fewer bits) to 8-bit RGB.
    image.format = PNG_FORMAT_RGB;
    TBytes rgb(PNG_IMAGE_SIZE(image));
    // Stride 0 means packed rows; EXPECT rather than ASSERT lets a failed read leave zeroed pixels
    // that the caller's comparison then rejects.
    EXPECT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    width = image.width;
    height = image.height;
    png_image_free(&image);
    // IHDR must come first: 8 signature bytes, 4 of length, 4 of type, 4 of width and 4 of height
    // put bit depth at 24 and colour type at 25; at() throws on a file shorter than 26 bytes.
    bitDepth = static_cast<uint8_t>(file.at(24));
    colorType = static_cast<uint8_t>(file.at(25));
    return rgb;
}

void WriteBytes(const std::filesystem::path& fileName, const std::string& bytes)
{
    // Binary mode keeps the bytes untranslated; the same holds for ReadBytes below, which yields
    // an empty vector when the file cannot be opened.
    std::ofstream out(fileName, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

TBytes ReadBytes(const std::filesystem::path& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each case is encoded with its options, decoded by libpng, and checked for size, header fields
// and every pixel.
TEST(PNGWriterTest, LibpngReadsEveryPictureBackPixelForPixel)
{
    for (const TPictureCase& c : PictureCases()) {
        SCOPED_TRACE(c.Name);
        const TBitmap bitmap = c.Make();
        const std::string file = EncodePNG(bitmap, c.Options);
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        // Starting at -1 means a decode that fails to set them cannot match any expected value.
        int colorType = -1;
        int bitDepth = -1;
        const TBytes rgb = DecodeWithLibpng(file, width, height, colorType, bitDepth);
        EXPECT_EQ(width, png_uint_32(bitmap.Width()));
        EXPECT_EQ(height, png_uint_32(bitmap.Height()));
        EXPECT_EQ(colorType, c.ColorType);
        EXPECT_EQ(bitDepth, c.BitDepth);
        // Compares with == instead of EXPECT_EQ so a mismatch does not print millions of bytes.
        EXPECT_TRUE(rgb == ExpectedRGB(bitmap)) << "the pixels differ";
    }
}

// Every case is written to the scratch folder, checked by pngcheck in a single run, and then
// converted by a Pillow script to a raw RGB file beside each picture for comparison.
TEST(PNGWriterTest, PillowAndPngcheckAcceptEveryPicture)
{
    test::TTempDir scratch;
    const std::vector<TPictureCase> cases = PictureCases();
    std::string files;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::filesystem::path name = scratch / ("picture" + std::to_string(i) + ".png");
        // Make is called again here and once more below; the generators are deterministic, so each
        // call builds the same bitmap.
        WriteBytes(name, EncodePNG(cases[i].Make(), cases[i].Options));
        // Each name is quoted with a leading space, so the list can be appended to both commands.
        files += " " + test::ShellQuoted(name.string());
    }
    // pngcheck checks every chunk's length and checksum, the header's fields and the image data's
    // zlib stream; -q prints only what fails.
    const std::string pngcheck = "pngcheck -q" + files + " >" + test::ShellQuoted((scratch / "pngcheck.txt").string());
    // std::system returns 0 only when pngcheck exits with 0; its output is redirected to a file so
    // that it can be shown on failure.
    EXPECT_EQ(std::system(pngcheck.c_str()), 0) << test::ReadFileText(scratch / "pngcheck.txt");

    const std::filesystem::path script = scratch / "to-rgb.py";
    test::WriteFileText(script, "import sys\n"
                                "from PIL import Image\n"
                                "for name in sys.argv[1:]:\n"
                                "    with Image.open(name) as image:\n"
                                "        open(name + '.rgb', 'wb').write(image.convert('RGB').tobytes())\n");
    const std::string pillow = "/usr/bin/python3 " + test::ShellQuoted(script.string()) + files;
    // ASSERT stops here because without Pillow's run none of the .rgb files would exist to read.
    ASSERT_EQ(std::system(pillow.c_str()), 0) << "Pillow (python3-pil) failed to read the pictures";
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const TBytes rgb = ReadBytes(scratch / ("picture" + std::to_string(i) + ".png.rgb"));
        EXPECT_TRUE(rgb == ExpectedRGB(cases[i].Make())) << "the pixels differ";
    }
}

// Changing only the first option (1, 3 or 8) while keeping 50000 must produce byte-identical
// files.
TEST(PNGWriterTest, TheSameFileWhateverTheThreads)
{
    const TBitmap bitmap = Painted(700, 500, pf24bit, [](int32_t x, int32_t y) { return MapColor(x, y, 40); });
    const std::string one = EncodePNG(bitmap, TPNGOptions{1, 50000});
    EXPECT_EQ(EncodePNG(bitmap, TPNGOptions{3, 50000}), one);
    EXPECT_EQ(EncodePNG(bitmap, TPNGOptions{8, 50000}), one);
}

// A zero width or a zero height must throw EKorvelaError rather than produce a file.
TEST(PNGWriterTest, AnEmptyPictureIsRefused)
{
    EXPECT_THROW(EncodePNG(TBitmap(0, 5)), EKorvelaError);
    EXPECT_THROW(EncodePNG(TBitmap(5, 0)), EKorvelaError);
}

} // namespace
} // namespace kv
