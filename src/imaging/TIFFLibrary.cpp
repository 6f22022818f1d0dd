#include "imaging/TIFFLibrary.h"

#include "platform/KVError.h"
#include "platform/PictureBudget.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace kv {

namespace {

// How many bytes of samples one byte of a strip or tile can at most make, by compression; 0 for
// codings without a useful ceiling (fax codes a blank row in a bit or two), where the memory
// rule alone applies.
double MaxExpansion(uint16_t compression, uint16_t samplesPerPixel)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return 1;
    case COMPRESSION_PACKBITS:
        return 64; // two bytes repeat one byte 128 times
    case COMPRESSION_LZW:
        return 2730; // a 12-bit code of a full table: up to 4095 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return 1032; // a 2-bit code repeats 258 bytes
    case COMPRESSION_OJPEG:
    case COMPRESSION_JPEG:
        return 512.0 * std::max<uint16_t>(samplesPerPixel, 1); // a bit per 8 x 8 block
    default:
        return 0;
    }
}

struct TMemoryFile {
    std::span<const uint8_t> Data;
    toff_t Position = 0;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* file = static_cast<TMemoryFile*>(handle);
    if (size <= 0 || file->Position >= file->Data.size())
        return 0;
    const size_t n = std::min(static_cast<size_t>(size), static_cast<size_t>(file->Data.size() - file->Position));
    std::memcpy(buffer, file->Data.data() + file->Position, n);
    file->Position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<TMemoryFile*>(handle);
    const toff_t base = whence == SEEK_CUR ? file->Position : whence == SEEK_END ? file->Data.size() : 0;
    file->Position = base + offset;
    return file->Position;
}

int CloseProc(thandle_t)
{
    return 0;
}

// The file is in memory already: libtiff may read it in place.
int MapProc(thandle_t handle, void** base, toff_t* size)
{
    auto* file = static_cast<TMemoryFile*>(handle);
    *base = const_cast<uint8_t*>(file->Data.data());
    *size = file->Data.size();
    return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}
toff_t SizeProc(thandle_t handle)
{
    return static_cast<TMemoryFile*>(handle)->Data.size();
}

// libtiff's first error message, for ours; its diagnostics would otherwise go to stderr.
int KeepFirstError(TIFF*, void* user, const char* module, const char* format, va_list arguments)
{
    auto* text = static_cast<std::string*>(user);
    if (text->empty()) {
        char buffer[512];
        std::vsnprintf(buffer, sizeof buffer, format, arguments);
        *text = std::string(module ? module : "libtiff") + ": " + buffer;
    }
    return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

class TLibraryFile {
public:
    // No single allocation inside libtiff may exceed `maxAllocation`.
    TLibraryFile(TMemoryFile& file, const std::string& name, uint64_t maxAllocation)
    {
        // Messages libtiff gives before it has a file of its own would still go to stderr.
        static std::once_flag quiet;
        std::call_once(quiet, [] {
            TIFFSetErrorHandler(nullptr);
            TIFFSetWarningHandler(nullptr);
        });
        const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                                   TIFFOpenOptionsFree);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(maxAllocation));
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &Error);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
        Tiff = TIFFClientOpenExt(name.c_str(), "r", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                 UnmapProc, options.get());
        if (!Tiff)
            throw EKorvelaError(name + ": not a readable TIFF picture" + Reason());
    }
    ~TLibraryFile() { TIFFClose(Tiff); }
    TLibraryFile(const TLibraryFile&) = delete;
    TLibraryFile& operator=(const TLibraryFile&) = delete;

    // " (libtiff's message)", or nothing.
    std::string Reason() const { return Error.empty() ? std::string() : " (" + Error + ")"; }

    TIFF* Tiff = nullptr;
    std::string Error;
};

} // namespace

void ReadTIFFWithLibrary(std::span<const uint8_t> data, TBitmap& bitmap, const TImageProgress& progress,
                         const std::string& name)
{
    TMemoryFile memory{data};
    const uint64_t allowance = PictureAllowanceBytes + PictureBytesPerFileByte * uint64_t{data.size()};
    TLibraryFile file(memory, name, allowance);
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t samplesPerPixel = 1;
    TIFFGetField(file.Tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(file.Tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(file.Tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(file.Tiff, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TPictureClaim claim;
    claim.Width = width;
    claim.Height = height;
    // The picture, and the one decoded strip or tile libtiff holds while it fills it.
    const uint64_t piece = TIFFIsTiled(file.Tiff) ? TIFFTileSize64(file.Tiff) : TIFFStripSize64(file.Tiff);
    claim.MemoryBytes = uint64_t{width} * height * 4 + piece;
    claim.Decoded = TIFFScanlineSize64(file.Tiff) * height;
    claim.DataBytes = data.size();
    claim.Ratio = MaxExpansion(compression, samplesPerPixel);
    claim.Unit = "bytes of samples";
    CheckPictureClaim(name, claim, data.size());

    TRowProgress rows(progress, 1);
    rows.Start();
    // libtiff fills the bitmap's own rows (32 bits a pixel, so unpadded and contiguous), which
    // are then turned in place from its red-green-blue-alpha words to blue-green-red-alpha bytes.
    TBitmap picture(static_cast<int32_t>(width), static_cast<int32_t>(height), pf32bit);
    auto* raster = reinterpret_cast<uint32_t*>(picture.ScanLine(0));
    if (!TIFFReadRGBAImageOriented(file.Tiff, width, height, raster, ORIENTATION_TOPLEFT, 0))
        throw EKorvelaError(name + ": libtiff could not decode the picture" + file.Reason());
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = picture.ScanLine(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t abgr;
            std::memcpy(&abgr, row + 4 * x, 4);
            row[4 * x] = static_cast<uint8_t>(TIFFGetB(abgr));
            row[4 * x + 1] = static_cast<uint8_t>(TIFFGetG(abgr));
            row[4 * x + 2] = static_cast<uint8_t>(TIFFGetR(abgr));
            row[4 * x + 3] = static_cast<uint8_t>(TIFFGetA(abgr));
        }
    }
    bitmap = std::move(picture);
    rows.RowDone();
    rows.End();
}

} // namespace kv
