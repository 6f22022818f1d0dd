#pragma once
// Pictures as PNG files: the one PNG encoder of the program (maps, contour pictures, renders,
// screenshots, textures, the pictures inside model files).
//
// The file takes the smallest form that holds the pixels exactly: a palette (1, 2, 4 or 8 bits)
// for pictures of at most 256 colours, 8-bit grey, or 8-bit RGB. Bands of rows are filtered and
// compressed on their own threads and joined into the one deflate stream the format allows.

#include "platform/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

struct TPNGOptions {
    int32_t Threads = 0;  // 0: one per core
    size_t BandBytes = 0; // filtered bytes per band compressed on its own; 0: a size that keeps every thread busy
};

// The bitmap, whatever its pixel format, as a PNG file in memory. Throws EKorvelaError when the
// bitmap is empty (PNG has no pictures without pixels) or memory runs out.
std::string EncodePNG(const TBitmap& bitmap, const TPNGOptions& options = {});

} // namespace kv
