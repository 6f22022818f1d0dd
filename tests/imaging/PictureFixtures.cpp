/*
 * Writes the test pictures with libtiff, libpng, libjpeg and giflib, and decodes TIFFs with
 * libtiff, so the program's readers meet files made by other encoders. libtiff works on named
 * files here, so both TIFF helpers pass their bytes through a file in a TTempDir folder. PNG and
 * JPEG are built in memory, and GIF through a callback that appends to a vector. The functions
 * share no state and can be called in any order.
 */
#include "PictureFixtures.h"

#include "support/TestData.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <stdexcept>
#include <tiffio.h>

namespace kv::test {

TBytes WriteTIFF(const TTIFFFixture& fixture)
{
    TTempDir folder;
    const std::string file = (folder / "fixture.tif").string();
    // The second mode letter picks byte order: b writes big-endian, l little-endian.
    TIFF* tif = TIFFOpen(file.c_str(), fixture.BigEndian ? "wb" : "wl");
    if (!tif)
        throw std::runtime_error("libtiff cannot create the fixture");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, fixture.Width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, fixture.Height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, fixture.BitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, fixture.SamplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, fixture.Photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, fixture.Compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, fixture.SeparatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // Orientation and predictor are written only when they differ from 1, the value a reader
    // assumes when the tag is absent.
    if (fixture.Orientation != 1)
        TIFFSetField(tif, TIFFTAG_ORIENTATION, fixture.Orientation);
    if (fixture.Predictor != 1)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, fixture.Predictor);
    // Grey (photometric 0 or 1) with two samples, or RGB with four, declares its last sample as
    // alpha, associated or not.
    const bool greyAlpha = fixture.SamplesPerPixel == 2 && fixture.Photometric <= PHOTOMETRIC_MINISBLACK;
    if (greyAlpha || (fixture.SamplesPerPixel == 4 && fixture.Photometric == PHOTOMETRIC_RGB)) {
        const uint16_t extra = fixture.AssociatedAlpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!fixture.ColorMap.empty()) {
        // The map is three equal runs; an 8-bit map of 768 entries gives n = 256, and the green
        // and blue runs start at 256 and 512.
        const size_t n = fixture.ColorMap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, fixture.ColorMap.data(), fixture.ColorMap.data() + n,
                     fixture.ColorMap.data() + 2 * n);
    }
    // Rounded up to whole bytes: width 5 of 1-bit grey gives (5 + 7) / 8 = 1, and width 4 of
    // 16-bit RGB gives 24.
    const size_t rowBytes = (size_t{fixture.Width} * fixture.BitsPerSample * fixture.SamplesPerPixel + 7) / 8;
    if (fixture.TileSize > 0) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, fixture.TileSize);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, fixture.TileSize);
        // For whole-byte pixels: 24 bytes of row over width 4 gives 6.
        const size_t pixelBytes = rowBytes / fixture.Width;
        std::vector<uint8_t> tile(size_t{fixture.TileSize} * fixture.TileSize * pixelBytes);
        for (uint32_t ty = 0; ty < fixture.Height; ty += fixture.TileSize)
            for (uint32_t tx = 0; tx < fixture.Width; tx += fixture.TileSize) {
                // Cleared for each tile, so the parts of edge tiles beyond the picture stay zero.
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = 0; y < fixture.TileSize && ty + y < fixture.Height; ++y)
                    for (uint32_t x = 0; x < fixture.TileSize && tx + x < fixture.Width; ++x)
                        std::memcpy(&tile[(y * fixture.TileSize + x) * pixelBytes],
                                    &fixture.Pixels[(ty + y) * rowBytes + (tx + x) * pixelBytes], pixelBytes);
                // TIFFComputeTile turns the tile's top-left pixel into its tile number.
                TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), tile.data(),
                                     static_cast<tmsize_t>(tile.size()));
            }
    } else if (fixture.SeparatePlanes) {
        // RowsPerStrip 0 means one strip of the whole height.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, fixture.RowsPerStrip ? fixture.RowsPerStrip : fixture.Height);
        if (fixture.BitsPerSample % 8 != 0)
            throw std::runtime_error("the fixture writes separate planes of whole-byte samples only");
        const size_t sampleBytes = fixture.BitsPerSample / 8;
        std::vector<uint8_t> plane(size_t{fixture.Width} * sampleBytes);
        // Plane by plane, row by row: each row gathers sample s of every interleaved pixel and is
        // written as scanline y of plane s.
        for (uint16_t s = 0; s < fixture.SamplesPerPixel; ++s)
            for (uint32_t y = 0; y < fixture.Height; ++y) {
                for (uint32_t x = 0; x < fixture.Width; ++x)
                    std::memcpy(&plane[x * sampleBytes],
                                &fixture.Pixels[y * rowBytes + (size_t{x} * fixture.SamplesPerPixel + s) * sampleBytes],
                                sampleBytes);
                TIFFWriteScanline(tif, plane.data(), y, s);
            }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, fixture.RowsPerStrip ? fixture.RowsPerStrip : fixture.Height);
        for (uint32_t y = 0; y < fixture.Height; ++y) {
            // Copied because TIFFWriteScanline takes a non-const buffer.
            std::vector<uint8_t> row(fixture.Pixels.begin() + static_cast<long>(y * rowBytes),
                                     fixture.Pixels.begin() + static_cast<long>((y + 1) * rowBytes));
            TIFFWriteScanline(tif, row.data(), y, 0);
        }
    }
    // The file is complete only after TIFFClose, so it is read afterwards.
    TIFFClose(tif);
    const std::string text = ReadFileText(file);
    return TBytes(text.begin(), text.end());
}

// Returns an empty raster when libtiff cannot open the file or cannot read it as RGBA.
std::vector<uint32_t> DecodeTIFFWithLibtiff(const TBytes& bytes)
{
    TTempDir folder;
    const std::string file = (folder / "decode.tif").string();
    WriteFileText(file, std::string(bytes.begin(), bytes.end()));
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    if (!tif)
        return {};
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // Sized in size_t so width * height cannot overflow 32 bits.
    std::vector<uint32_t> raster(size_t{width} * height);
    // ORIENTATION_TOPLEFT puts the top row first whatever the file's orientation; the final 0
    // tells libtiff not to stop at the first error.
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
        raster.clear();
    TIFFClose(tif);
    return raster;
}

TBytes WritePNG(uint32_t width, uint32_t height, bool alpha, const TBytes& pixels)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the size needed; the second writes into a
    // buffer of that size, and the resize trims it to what was written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("libpng cannot size the fixture");
    TBytes bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error("libpng cannot write the fixture");
    bytes.resize(size);
    return bytes;
}

TBytes WriteJPEG(uint32_t width, uint32_t height, const TBytes& rgb)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults depends on in_color_space, so it must come after that field is set.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < height) {
        // Rows are taken at next_scanline, which libjpeg advances; const_cast because libjpeg
        // takes non-const rows.
        JSAMPROW row = const_cast<JSAMPLE*>(rgb.data() + size_t{info.next_scanline} * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Copied out before teardown; the buffer that jpeg_mem_dest allocated is then released with
    // free.
    TBytes bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

namespace {

// giflib's output callback: UserData is the vector given to EGifOpen, and returning size reports
// every byte as written.
int WriteToVector(GifFileType* gif, const GifByteType* data, int size)
{
    auto* out = static_cast<TBytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

} // namespace

TBytes WriteGIF(uint32_t width, uint32_t height, const TBytes& indices, bool interlaced)
{
    TBytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    const GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), 2, 0, map);
    // No local colour map, so the image uses the global four-colour table.
    EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), interlaced, nullptr);
    // Interlaced rows are written in the order of the four passes.
    std::vector<uint32_t> order;
    // For height 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    if (interlaced) {
        for (uint32_t y = 0; y < height; y += 8)
            order.push_back(y);
        for (uint32_t y = 4; y < height; y += 8)
            order.push_back(y);
        for (uint32_t y = 2; y < height; y += 4)
            order.push_back(y);
        for (uint32_t y = 1; y < height; y += 2)
            order.push_back(y);
    } else {
        for (uint32_t y = 0; y < height; ++y)
            order.push_back(y);
    }
    for (uint32_t y : order)
        EGifPutLine(gif, const_cast<GifPixelType*>(indices.data() + size_t{y} * width), static_cast<int>(width));
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

} // namespace kv::test
