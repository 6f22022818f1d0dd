#include "imaging/JPEGReader.h"

#include "platform/KVError.h"
#include "platform/PictureBudget.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kv {

namespace {

// Every 8 x 8 block of the most finely sampled component costs at least one bit of entropy-coded
// data (its DC code in a progressive scan; two bits in a sequential one): 512 pixels a byte.
constexpr double PixelsPerDataByte = 512;

// libjpeg reports fatal errors through error_exit, which must not return. Exceptions may not
// cross libjpeg's C frames, so the error jumps back to the one frame that called into it
// (RunDecoder), which holds nothing with a destructor.
struct TJPEGErrors {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void ExitOnError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<TJPEGErrors*>(info->err);
    errors->Manager.format_message(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

struct THeader {
    JDIMENSION Width = 0;
    JDIMENSION Height = 0;
    bool CMYK = false;  // CMYK or YCCK: decoded as CMYK
    bool Adobe = false; // Adobe writes CMYK inverted (255: no ink)
    // The whole-picture coefficient buffer libjpeg keeps for progressive and multi-scan files.
    uint64_t CoefficientBytes = 0;
};

// The entropy-coded bytes of all scans: what follows each SOS header up to the next marker
// other than a restart (a 0xFF 0x00 pair is a stuffed 0xFF).
uint64_t EntropyCodedBytes(std::span<const uint8_t> data)
{
    uint64_t total = 0;
    size_t at = 2; // after SOI
    while (at + 4 <= data.size()) {
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xD9)
            break;
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        const size_t length = (size_t{data[at + 2]} << 8) | data[at + 3];
        at += 2 + length;
        if (marker != 0xDA)
            continue;
        const size_t start = at;
        while (at + 1 < data.size() &&
               !(data[at] == 0xFF && data[at + 1] != 0 && !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7)))
            ++at;
        if (at + 1 >= data.size())
            at = data.size();
        total += at > start ? at - start : 0;
    }
    return total;
}

// Receives decoded rows; must not throw.
class TRowSink {
public:
    virtual JSAMPLE* Line() noexcept = 0;
    virtual void RowDone(JDIMENSION y) noexcept = 0;

protected:
    ~TRowSink() = default;
};

// Reads the header, and the rows into `sink` unless it is null. False with `errors.Message` set
// when libjpeg failed.
bool RunDecoder(std::span<const uint8_t> data, TJPEGErrors& errors, THeader& header, TRowSink* sink, long maxMemory)
{
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = ExitOnError;
    errors.Manager.output_message = IgnoreMessage;
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    header.Width = info.image_width;
    header.Height = info.image_height;
    header.CMYK = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    header.Adobe = info.saw_Adobe_marker != 0;
    header.CoefficientBytes = 0;
    if (info.progressive_mode || info.comps_in_scan < info.num_components)
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            const auto roundUp = [](uint64_t n, uint64_t step) { return step > 0 ? (n + step - 1) / step * step : n; };
            header.CoefficientBytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                                       roundUp(component.height_in_blocks, component.v_samp_factor) * sizeof(JBLOCK);
        }
    if (sink) {
        // The claim checked before: libjpeg refuses whole-picture buffers beyond it.
        info.mem->max_memory_to_use = maxMemory;
        info.out_color_space = header.CMYK ? JCS_CMYK : JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = sink->Line();
            if (jpeg_read_scanlines(&info, &row, 1) != 1)
                break;
            sink->RowDone(info.output_scanline - 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

// Turns decoded RGB or CMYK lines into the bitmap's blue-green-red rows.
class TBitmapSink final : public TRowSink {
public:
    TBitmapSink(const THeader& header, TBitmap& picture, TRowProgress& progress)
        : Header_(header), Picture_(picture), Progress_(progress), Line_(size_t{header.Width} * 4)
    {
    }

    JSAMPLE* Line() noexcept override { return Line_.data(); }
    void RowDone(JDIMENSION y) noexcept override
    {
        uint8_t* out = Picture_.ScanLine(static_cast<int32_t>(y));
        for (JDIMENSION x = 0; x < Header_.Width; ++x) {
            if (Header_.CMYK) {
                const JSAMPLE* p = Line_.data() + 4 * size_t{x};
                // How much paper shows through each ink (Adobe stores it so; others store the ink).
                const auto paper = [&](int i) { return Header_.Adobe ? p[i] : 255 - p[i]; };
                out[3 * x] = static_cast<uint8_t>(paper(2) * paper(3) / 255);
                out[3 * x + 1] = static_cast<uint8_t>(paper(1) * paper(3) / 255);
                out[3 * x + 2] = static_cast<uint8_t>(paper(0) * paper(3) / 255);
            } else {
                const JSAMPLE* p = Line_.data() + 3 * size_t{x};
                out[3 * x] = p[2];
                out[3 * x + 1] = p[1];
                out[3 * x + 2] = p[0];
            }
        }
        Progress_.RowDone();
    }

private:
    const THeader& Header_;
    TBitmap& Picture_;
    TRowProgress& Progress_;
    std::vector<JSAMPLE> Line_;
};

} // namespace

void ReadJPEG(std::span<const uint8_t> data, TBitmap& bitmap, const TImageProgress& progress, const std::string& name)
{
    TJPEGErrors errors{};
    THeader header;
    if (!RunDecoder(data, errors, header, nullptr, 0))
        throw EKorvelaError(name + ": not a readable JPEG picture (" + errors.Message + ")");
    TPictureClaim claim;
    claim.Width = header.Width;
    claim.Height = header.Height;
    claim.MemoryBytes = RowBytesFor(std::min<int64_t>(header.Width, INT32_MAX), pf24bit) * header.Height +
                        4 * uint64_t{header.Width} + header.CoefficientBytes;
    claim.Decoded = uint64_t{header.Width} * header.Height;
    claim.DataBytes = EntropyCodedBytes(data);
    claim.Ratio = PixelsPerDataByte;
    claim.Data = "entropy-coded data";
    claim.Unit = "pixels";
    CheckPictureClaim(name, claim, data.size());

    TBitmap picture(static_cast<int32_t>(header.Width), static_cast<int32_t>(header.Height), pf24bit);
    TRowProgress rows(progress, header.Height);
    rows.Start();
    TBitmapSink sink(header, picture, rows);
    const auto libraryMemory = static_cast<long>(header.CoefficientBytes + PictureAllowanceBytes);
    if (!RunDecoder(data, errors, header, &sink, libraryMemory))
        throw EKorvelaError(name + ": the JPEG picture is damaged (" + errors.Message + ")");
    bitmap = std::move(picture);
    rows.End();
}

} // namespace kv
