#pragma once
// The memory rule every picture reader follows, checked before anything is allocated for the
// picture. A picture may be far larger than its file (compression), but
// - never more than MaxPicturePixels pixels: no screen or texture needs more;
// - never more than its compressed data can expand to: each format's real ceiling (deflate
//   about 1032 times, LZW about 2730, run-length codes what one code can repeat), so a file
//   that claims a size its data cannot fill (a bomb) is refused instead of decoded;
// - never more memory than PictureAllowanceBytes plus PictureBytesPerFileByte for each byte of
//   the file, whatever the format, nor more than the machine has.
// So a file of S bytes costs at most S (the file itself) + 48 MiB + 1032 S, and a file whose
// data is a bomb costs only its own bytes.

#include <cstdint>
#include <string>

namespace kv {

// 2^28 pixels (16384 x 16384): four times a 8K screen's 33 million, beyond any texture size.
constexpr uint64_t MaxPicturePixels = uint64_t{1} << 28;
// What any picture may take whatever its file's size: 48 MiB, so that a small file, the picture
// and the decoder's own tables stay within 64 MiB all together.
constexpr uint64_t PictureAllowanceBytes = uint64_t{48} << 20;
// Deflate's ceiling: a 2-bit code repeats 258 bytes.
constexpr uint64_t PictureBytesPerFileByte = 1032;
// Decoded bytes any format may make of a few bytes (headers, tiny pictures).
constexpr uint64_t PictureDataSlackBytes = 4096;

// What a reader is about to decode and allocate.
struct TPictureClaim {
    uint64_t Width = 0;
    uint64_t Height = 0;
    // Everything the reader allocates for the picture: the bitmap and its own buffers.
    uint64_t MemoryBytes = 0;
    // What the compressed data must yield (`Decoded`, counted in `Unit`, e.g. a PNG's bytes of
    // filtered rows), the bytes of compressed data the file holds for it, and how many units one
    // byte of that data can at most make. Ratio 0: the format has no useful ceiling (the memory
    // rule alone applies).
    uint64_t Decoded = 0;
    uint64_t DataBytes = 0;
    double Ratio = 0;
    const char* Data = nullptr; // what the compressed data is called ("LZW data"); null: the whole file
    const char* Unit = "bytes"; // what Decoded counts
};

// Throws EKorvelaError "<name>: ..." when the claim breaks a rule: no pixels, more than
// MaxPicturePixels, Decoded beyond Ratio x DataBytes (+ a little slack), memory beyond the
// allowance for a file of `fileBytes`, or beyond the available memory.
void CheckPictureClaim(const std::string& name, const TPictureClaim& claim, uint64_t fileBytes);

// The largest file a picture reader can use: a raw 32-bit picture of MaxPicturePixels and room
// for its headers and tables.
constexpr uint64_t MaxPictureFileBytes = MaxPicturePixels * 4 + PictureAllowanceBytes;

} // namespace kv
