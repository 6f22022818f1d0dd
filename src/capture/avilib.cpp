/*
 * Writes movies by the file name's extension. Open picks the container, sizes the movie and
 * creates either an H.264 movie or an MS Video 1 encoder paired with an AVI file. WriteFrame turns
 * the bitmap into a 24 or 32-bit picture and hands it to whichever one is open; on the AVI path it
 * also decides which frames are key frames. IsOpen is true while AVI_ or H264_ is set, so Open
 * must come before WriteFrame, and Close or Abandon releases all three members. TVideoCapture owns
 * a writer and a fixed-size 24-bit frame, copies each picture into that frame and writes it.
 */
#include "capture/avilib.h"

#include "capture/AVIErrors.h"
#include "capture/AVIFile.h"
#include "capture/H264Movie.h"
#include "capture/MSVideo1.h"
#include "platform/KVError.h"
#include "platform/TextCase.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kv {

TVideoWriter::TVideoWriter() = default;

// Defined here, where TAVIFile, TH264Movie and TMSVideo1Encoder are complete types, because
// destroying their unique_ptrs needs them.
TVideoWriter::~TVideoWriter() = default;

bool TVideoWriter::IsOpen() const
{
    return AVI_ || H264_;
}

void TVideoWriter::Open(const TBitmap& bitmap, const std::filesystem::path& fileName)
{
    // A writer reopened while still open drops its earlier movie unfinished, and frame counting
    // starts over.
    Abandon();
    NextFrame_ = 0;
    const int32_t rate = std::max(FrameRate, 1);
    const int32_t quality = std::clamp(Quality, 0, 10000);
    const TMovieContainer container = MovieContainerOf(fileName);
    if (container == mcNone)
        ThrowAVIError(CreateFileOperation(fileName.extension().string()), arUnregisteredFileType, MovieKindsText);
    if (container == mcMP4) {
        // H.264 sizes are rounded down to even numbers: 641 x 481 becomes 640 x 480. This path
        // makes no size check of its own.
        Width_ = bitmap.Width() & ~1;
        Height_ = bitmap.Height() & ~1;
        H264_ = std::make_unique<TH264Movie>(fileName, Width_, Height_, rate, quality);
        return;
    }
    // Rounded down to whole 4 x 4 blocks: 641 x 481 becomes 640 x 480, and 3 x 5 becomes 0 x 4,
    // which is refused below.
    Width_ = bitmap.Width() & ~3;
    Height_ = bitmap.Height() & ~3;
    if (Width_ <= 0 || Height_ <= 0)
        ThrowAVIError("Unable to create AVI stream", arBadSize,
                      "a frame of " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) +
                          " pixels holds no block of 4 x 4");
    TAVIStreamInfo info;
    info.Width = Width_;
    info.Height = Height_;
    info.FramesPerSecond = static_cast<uint32_t>(rate);
    // The buffer is sized for an uncompressed 24-bit frame. The image size counts 2 bytes per
    // pixel, so 640 x 480 gives 614400.
    info.SuggestedBufferSize = static_cast<uint32_t>(RowBytesFor(Width_, pf24bit) * uint64_t(Height_));
    info.Quality = static_cast<uint32_t>(quality);
    info.Compression = FourCC("MSVC");
    info.BitCount = 16;
    info.ImageSize = static_cast<uint32_t>(uint64_t(Width_) * uint64_t(Height_) * 2);
    // The encoder is made before the file. If the file fails to open, the encoder is dropped as
    // well, so IsOpen stays false and nothing is held.
    Encoder_ = std::make_unique<TMSVideo1Encoder>(Width_, Height_, quality);
    try {
        AVI_ = std::make_unique<TAVIFile>(fileName, info);
    } catch (const EKorvelaError& error) {
        Encoder_.reset();
        ThrowAVIError(CreateFileOperation(fileName.extension().string()), arFileOpen, error.what());
    }
}

const TBitmap& TVideoWriter::Frame24(const TBitmap& bitmap)
{
    if (bitmap.PixelFormat() == pf24bit || bitmap.PixelFormat() == pf32bit)
        return bitmap;
    // A member rather than a local, so the returned reference still refers to a live bitmap after
    // this method returns.
    Converted_ = bitmap;
    Converted_.SetPixelFormat(pf24bit);
    return Converted_;
}

int32_t TVideoWriter::WriteFrame(const TBitmap& bitmap)
{
    if (!IsOpen())
        throw EKorvelaError("File not open");
    const char* operation = "Unable to write AVI Frame";
    if (bitmap.Width() < Width_ || bitmap.Height() < Height_)
        ThrowAVIError(operation, arBadSize,
                      "a frame of " + std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) +
                          " pixels for a movie of " + std::to_string(Width_) + " x " + std::to_string(Height_));
    const TBitmap& frame = Frame24(bitmap);
    if (H264_) {
        H264_->WriteFrame(frame);
    } else {
        // With FrameStep 1, frames 0, 7 and 14 are key frames. On a key frame the encoder codes
        // every block rather than skipping blocks that match what it drew last time.
        const bool key = NextFrame_ % KeyFrameEvery == 0;
        std::string data;
        Encoder_->Encode(frame, key, data);
        try {
            AVI_->WriteFrame(data, key);
        } catch (const EKorvelaError& error) {
            ThrowAVIError(operation, arFileWrite, error.what());
        }
    }
    // The frame count moves on by FrameStep, not by one, and that step also decides which indices
    // fall on key frames.
    NextFrame_ += FrameStep;
    return FrameStep;
}

void TVideoWriter::Close()
{
    if (!IsOpen())
        return;
    // The writer is closed whatever happens below; a failure leaves no file.
    std::unique_ptr<TAVIFile> avi = std::move(AVI_);
    std::unique_ptr<TH264Movie> h264 = std::move(H264_);
    Encoder_.reset();
    // A failure to finish the H.264 movie passes through as it is, unlike the AVI error, which is
    // rewrapped.
    if (h264) {
        h264->Close();
        return;
    }
    try {
        avi->Close();
    } catch (const EKorvelaError& error) {
        ThrowAVIError("Unable to write AVI Frame", arFileWrite, error.what());
    }
}

void TVideoWriter::Abandon()
{
    AVI_.reset();
    H264_.reset();
    Encoder_.reset();
}

void TVideoCapture::Start(const std::filesystem::path& fileName, int32_t quality, int32_t frameRate, int32_t width,
                          int32_t height)
{
    // The flag is set before the writer exists and cleared by the catch below when any step fails.
    Active_ = true;
    try {
        Writer_ = std::make_unique<TVideoWriter>();
        Writer_->FrameRate = frameRate;
        Writer_->FrameStep = 1;
        Writer_->Quality = quality;
        // Negative sizes become 0, which the AVI path of Open then refuses.
        Frame_ = TBitmap(std::max(width, 0), std::max(height, 0), pf24bit);
        Writer_->Open(Frame_, fileName);
    } catch (...) {
        Writer_.reset();
        Active_ = false;
        throw;
    }
}

void TVideoCapture::CaptureFrame(const TBitmap& picture)
{
    if (!Writer_)
        throw EKorvelaError("File not open");
    const TBitmap* source = &picture;
    TBitmap converted;
    if (picture.PixelFormat() != pf24bit && picture.PixelFormat() != pf32bit) {
        converted = picture;
        converted.SetPixelFormat(pf24bit);
        source = &converted;
    }
    // Only the overlap of the picture and the frame is copied. For example, a 700 x 400 picture
    // into a 640 x 480 frame copies 640 columns of 400 rows.
    const int32_t rows = std::min(Frame_.Height(), source->Height());
    const int32_t columns = std::min(Frame_.Width(), source->Width());
    for (int32_t y = 0; y < Frame_.Height(); ++y) {
        uint8_t* row = Frame_.ScanLine(y);
        // The whole row is cleared first, padding included, so columns and rows the picture does
        // not reach stay black.
        std::memset(row, 0, Frame_.RowBytes());
        if (y >= rows)
            continue;
        const uint8_t* from = source->ScanLine(y);
        if (source->PixelFormat() == pf24bit) {
            // 24-bit rows are copied in one piece; 32-bit pixels below lose their fourth byte.
            std::memcpy(row, from, size_t(columns) * 3);
        } else {
            for (int32_t x = 0; x < columns; ++x, row += 3, from += 4) {
                row[0] = from[0];
                row[1] = from[1];
                row[2] = from[2];
            }
        }
    }
    Writer_->WriteFrame(Frame_);
}

void TVideoCapture::Stop()
{
    // The writer is taken out and the flag cleared before Close, so both happen even when Close
    // throws.
    std::unique_ptr<TVideoWriter> writer = std::move(Writer_);
    Active_ = false;
    if (writer)
        writer->Close();
}

} // namespace kv
