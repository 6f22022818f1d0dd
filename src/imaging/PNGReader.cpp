#include "imaging/PNGReader.h"

#include "platform/KVError.h"
#include "platform/PictureBudget.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// Deflate expands at most 1032 times: a 2-bit code repeats 258 bytes.
constexpr double MaxExpansion = 1032;

uint32_t U32BE(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// What the compressed image data must expand to and the bytes it has in the file, from the
// chunks (libpng has checked the signature and the header).
struct TPNGData {
    uint64_t RowBytes = 0;  // all filtered rows of the non-interlaced layout (interlacing adds more)
    uint64_t DataBytes = 0; // the IDAT chunks' bytes
};

TPNGData ImageData(std::span<const uint8_t> data)
{
    TPNGData result;
    if (data.size() < 33)
        return result;
    const uint64_t width = U32BE(data.data() + 16), height = U32BE(data.data() + 20);
    const uint32_t depth = data[24];
    const uint32_t channels = data[25] == 2 ? 3 : data[25] == 4 ? 2 : data[25] == 6 ? 4 : 1;
    result.RowBytes = height * (1 + (width * channels * depth + 7) / 8);
    for (size_t at = 8; at + 8 <= data.size();) {
        const uint64_t length = U32BE(data.data() + at);
        if (std::memcmp(data.data() + at + 4, "IDAT", 4) == 0)
            result.DataBytes += std::min<uint64_t>(length, data.size() - at - 8);
        at += static_cast<size_t>(std::min<uint64_t>(length + 12, data.size() - at));
    }
    return result;
}

// libpng's simplified reader keeps its errors to itself and reports them in the image.
class TPNGImage {
public:
    TPNGImage()
    {
        std::memset(&Image, 0, sizeof Image);
        Image.version = PNG_IMAGE_VERSION;
    }
    ~TPNGImage() { png_image_free(&Image); }
    TPNGImage(const TPNGImage&) = delete;
    TPNGImage& operator=(const TPNGImage&) = delete;

    png_image Image;
};

} // namespace

void ReadPNG(std::span<const uint8_t> data, TBitmap& bitmap, const TImageProgress& progress, const std::string& name)
{
    TRowProgress rows(progress, 1);
    rows.Start();
    TPNGImage png;
    if (!png_image_begin_read_from_memory(&png.Image, data.data(), data.size()))
        throw EKorvelaError(name + ": not a readable PNG picture (" + png.Image.message + ")");
    const bool alpha = (png.Image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    const TPNGData compressed = ImageData(data);
    TPictureClaim claim;
    claim.Width = png.Image.width;
    claim.Height = png.Image.height;
    claim.MemoryBytes =
        RowBytesFor(std::min<uint32_t>(png.Image.width, INT32_MAX), alpha ? pf32bit : pf24bit) * png.Image.height;
    claim.Decoded = compressed.RowBytes;
    claim.DataBytes = compressed.DataBytes;
    claim.Ratio = MaxExpansion;
    claim.Data = "deflated image data (IDAT)";
    claim.Unit = "bytes";
    CheckPictureClaim(name, claim, data.size());
    png.Image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;

    TBitmap picture(static_cast<int32_t>(png.Image.width), static_cast<int32_t>(png.Image.height),
                    alpha ? pf32bit : pf24bit);
    // The bitmap's rows (top-down, padded to 4 bytes) take libpng's output directly; the stride
    // counts components, which are bytes here.
    const auto stride = static_cast<png_int_32>(picture.RowBytes());
    if (!png_image_finish_read(&png.Image, nullptr, picture.ScanLine(0), stride, nullptr))
        throw EKorvelaError(name + ": the PNG picture is damaged (" + png.Image.message + ")");
    bitmap = std::move(picture);
    rows.RowDone();
    rows.End();
}

} // namespace kv
