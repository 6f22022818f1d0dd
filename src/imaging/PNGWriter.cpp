/*
 * Encodes a bitmap as a PNG file in memory, spreading the deflate work over threads.
 * ChoosePNGLayout picks the colour type and depth, and PlanBands cuts the rows into bands.
 * EncodeBands has each thread filter and deflate whole bands into separate raw deflate streams,
 * each with its own Adler-32. JoinBands splices these into one zlib stream. EncodePicture wraps it
 * in IHDR, PLTE for palettes, IDAT chunks and IEND.
 */
#include "imaging/PNGWriter.h"

#include "DeflateJoin.h"
#include "PNGRows.h"
#include "platform/KVError.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace kv {

namespace {

// libdeflate's fastest level: on maps, level 2 saves a few per cent of the file for half as much
// time again, and zlib's default a fifth for four times the time.
constexpr int kCompressionLevel = 1;
// A band smaller than this gains less from its thread than its fresh dictionary costs.
constexpr size_t kMinBandBytes = size_t(1) << 20;
// Bands per thread, so that a thread slowed by other work leaves its share to the others.
constexpr size_t kBandsPerThread = 4;
// This is the largest IDAT payload: 2.5 MiB of stream makes three chunks.
constexpr size_t kIDATBytes = size_t(1) << 20;

struct TCompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
using TCompressor = std::unique_ptr<libdeflate_compressor, TCompressorDeleter>;

// Holds rows FirstRow up to but not including EndRow, and what encoding them produced.
struct TBand {
    int32_t FirstRow = 0;
    int32_t EndRow = 0;
    std::vector<uint8_t> Deflated; // a complete raw deflate stream of the band's filtered rows
    // The length of the filtered bytes is needed to combine this band's Adler-32 with those
    // before.
    size_t FilteredBytes = 0;
    uint32_t Adler = 1;
    // End is set only for bands that are not last, for AppendOpenDeflate to join the next stream
    // on.
    TDeflateEnd End;
};

// One encoder runs per thread; its row maker, buffers and compressor are reused across the bands
// that thread takes.
class TBandEncoder {
public:
    TBandEncoder(const TBitmap& bitmap, const TPNGLayout& layout)
        : Layout_(layout), Rows_(bitmap, layout), RowBytes_(layout.RowBytes(bitmap.Width())), Row_(RowBytes_),
          Above_(RowBytes_), Compressor_(libdeflate_alloc_compressor(kCompressionLevel))
    {
        if (!Compressor_)
            throw EKorvelaError("Cannot start the PNG encoder: no memory");
    }

    void Encode(TBand& band, bool last)
    {
        const size_t filteredRow = 1 + RowBytes_;
        Filtered_.resize(filteredRow * size_t(band.EndRow - band.FirstRow));
        const bool filter = Layout_.FilterRows();
        // The filters look at the row above, which the band before holds: make it again.
        if (band.FirstRow > 0 && filter)
            Rows_.Make(band.FirstRow - 1, Above_.data());
        for (int32_t y = band.FirstRow; y < band.EndRow; ++y) {
            Rows_.Make(y, Row_.data());
            // Row 0, and every row when filtering is off, gets no row above.
            FilterPNGRow(Row_.data(), y > 0 && filter ? Above_.data() : nullptr, RowBytes_, Layout_.FilterStride(),
                         filter, Filtered_.data() + filteredRow * size_t(y - band.FirstRow));
            // The row just made becomes the one above the next.
            std::swap(Row_, Above_);
        }
        band.FilteredBytes = Filtered_.size();
        // The checksum is over the filtered bytes, which the zlib trailer covers.
        band.Adler = libdeflate_adler32(1, Filtered_.data(), Filtered_.size());
        // Room for the worst case, left uninitialised: only the bytes written are ever touched.
        const size_t bound = libdeflate_deflate_compress_bound(Compressor_.get(), Filtered_.size());
        // The buffer only grows.
        if (bound > DeflatedRoom_) {
            Deflated_.reset(new uint8_t[bound]);
            DeflatedRoom_ = bound;
        }
        const size_t size = libdeflate_deflate_compress(Compressor_.get(), Filtered_.data(), Filtered_.size(),
                                                        Deflated_.get(), DeflatedRoom_);
        // libdeflate returns 0 when the output does not fit the room given.
        if (size == 0)
            throw EKorvelaError("Cannot encode the picture as PNG: the compressor ran out of room");
        band.Deflated.assign(Deflated_.get(), Deflated_.get() + size);
        // The last band is appended as it is, so its end is never sought.
        if (!last)
            band.End = FindDeflateEnd(band.Deflated.data(), band.Deflated.size());
    }

private:
    const TPNGLayout& Layout_;
    TPNGRowMaker Rows_;
    size_t RowBytes_;
    std::vector<uint8_t> Row_;
    std::vector<uint8_t> Above_;
    std::vector<uint8_t> Filtered_;
    std::unique_ptr<uint8_t[]> Deflated_;
    size_t DeflatedRoom_ = 0;
    TCompressor Compressor_;
};

// options.BandBytes wins when set. Otherwise a band is 1 MiB or a quarter of each thread's share,
// whichever is larger, and at least one row. Example: 10000 rows of 3001 filtered bytes on 8
// threads give a quarter-share of 937812, so 1 MiB is used, giving 349 rows a band and 29 bands,
// the last of 228 rows.
std::vector<TBand> PlanBands(const TBitmap& bitmap, const TPNGLayout& layout, const TPNGOptions& options,
                             int32_t threads)
{
    const size_t filteredRow = 1 + layout.RowBytes(bitmap.Width());
    const size_t total = filteredRow * size_t(bitmap.Height());
    const size_t bandBytes = options.BandBytes > 0
                                 ? options.BandBytes
                                 : std::max(kMinBandBytes, total / (kBandsPerThread * size_t(threads)));
    const auto rowsPerBand = int32_t(std::clamp<size_t>(bandBytes / filteredRow, 1, size_t(bitmap.Height())));
    std::vector<TBand> bands;
    for (int32_t row = 0; row < bitmap.Height(); row += rowsPerBand) {
        TBand& band = bands.emplace_back();
        band.FirstRow = row;
        band.EndRow = std::min(bitmap.Height(), row + rowsPerBand);
    }
    return bands;
}

// Encodes the bands on up to `threads` threads, each taking the next band left.
void EncodeBands(const TBitmap& bitmap, const TPNGLayout& layout, std::vector<TBand>& bands, int32_t threads)
{
    // Hands out band indices; a draw past the end stops the thread.
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
        try {
            // Each thread has its own encoder, and each band is written by one thread.
            TBandEncoder encoder(bitmap, layout);
            for (size_t i = next++; i < bands.size(); i = next++)
                encoder.Encode(bands[i], i + 1 == bands.size());
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            // The first exception is kept; the others then take no new band, and it is rethrown
            // after all have joined.
            next = bands.size();
        }
    };
    std::vector<std::thread> workers;
    // The calling thread works too, and no more threads run than there are bands.
    const size_t helpers = std::min(bands.size(), size_t(threads)) - 1;
    for (size_t i = 0; i < helpers; ++i)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

// The zlib stream of the image data: header, the bands' deflate streams joined, Adler-32.
std::string JoinBands(const std::vector<TBand>& bands)
{
    // Two header and four trailer bytes, plus six spare bytes per band.
    size_t total = 6;
    for (const TBand& band : bands)
        total += band.Deflated.size() + 6;
    std::string stream;
    stream.reserve(total);
    stream += "\x78\x01"; // deflate with a 32 KiB window, "fastest" level; a multiple of 31
    uint32_t adler = 1;
    for (size_t i = 0; i < bands.size(); ++i) {
        const TBand& band = bands[i];
        if (i + 1 < bands.size())
            AppendOpenDeflate(stream, band.Deflated.data(), band.Deflated.size(), band.End);
        else
            stream.append(reinterpret_cast<const char*>(band.Deflated.data()), band.Deflated.size());
        // adler32_combine takes the length of the second part.
        adler = i == 0 ? band.Adler : uint32_t(adler32_combine(adler, band.Adler, z_off_t(band.FilteredBytes)));
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += char((adler >> shift) & 0xFF);
    return stream;
}

void AppendBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

// Writes length, type, data, then a CRC-32 over type and data only.
void AppendChunk(std::string& out, const char* type, const char* data, size_t size)
{
    AppendBigEndian(out, uint32_t(size));
    const size_t start = out.size();
    out.append(type, 4);
    out.append(data, size);
    AppendBigEndian(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

std::string HeaderChunkData(const TBitmap& bitmap, const TPNGLayout& layout)
{
    std::string header;
    AppendBigEndian(header, uint32_t(bitmap.Width()));
    AppendBigEndian(header, uint32_t(bitmap.Height()));
    // Bit depth and colour type are written as the layout holds them.
    header += char(layout.BitDepth);
    header += char(layout.Type);
    header += std::string(3, '\0'); // deflate, adaptive filtering, no interlace
    return header;
}

} // namespace

namespace {

std::string EncodePicture(const TBitmap& bitmap, const TPNGOptions& options)
{
    if (bitmap.Empty())
        throw EKorvelaError("Cannot encode a picture of " + std::to_string(bitmap.Width()) + " x " +
                            std::to_string(bitmap.Height()) + " pixels as PNG.");
    // hardware_concurrency may report 0, which falls back to one thread.
    const int32_t threads =
        options.Threads > 0 ? options.Threads : std::max(1, int32_t(std::thread::hardware_concurrency()));
    const TPNGLayout layout = ChoosePNGLayout(bitmap, threads);
    std::vector<TBand> bands = PlanBands(bitmap, layout, options, threads);
    EncodeBands(bitmap, layout, bands, threads);
    const std::string stream = JoinBands(bands);
    // Frees the bands' deflated copies, which the stream now holds, before the file is built.
    bands.clear();

    std::string file;
    // Reserves room for the stream, 12 bytes of length, type and CRC per IDAT chunk, up to 768
    // palette bytes and the rest.
    file.reserve(stream.size() + stream.size() / kIDATBytes * 12 + 3 * 256 + 128);
    file.append("\x89PNG\r\n\x1A\n", 8);
    const std::string header = HeaderChunkData(bitmap, layout);
    AppendChunk(file, "IHDR", header.data(), header.size());
    // Colours go in the layout's order, which the row indices refer to.
    if (layout.Type == TPNGColorType::Palette) {
        std::string palette;
        for (TColor color : layout.Palette) {
            palette += char(RedOf(color));
            palette += char(GreenOf(color));
            palette += char(BlueOf(color));
        }
        AppendChunk(file, "PLTE", palette.data(), palette.size());
    }
    for (size_t at = 0; at < stream.size(); at += kIDATBytes)
        AppendChunk(file, "IDAT", stream.data() + at, std::min(kIDATBytes, stream.size() - at));
    AppendChunk(file, "IEND", "", 0);
    return file;
}

} // namespace

std::string EncodePNG(const TBitmap& bitmap, const TPNGOptions& options)
{
    try {
        return EncodePicture(bitmap, options);
    } catch (const std::bad_alloc&) {
        throw EKorvelaError("Cannot encode a picture of " + std::to_string(bitmap.Width()) + " x " +
                            std::to_string(bitmap.Height()) + " pixels as PNG: not enough memory");
    }
}

} // namespace kv
