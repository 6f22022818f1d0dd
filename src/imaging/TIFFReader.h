#pragma once
// The program's own TIFF reader: the first image of a file, in strips, uncompressed, PackBits or
// LZW (with or without horizontal differencing), unsigned samples interleaved in one plane: grey
// or palette at 1, 4 or 8 bits, grey at 16 bits, RGB at 8 bits a sample, RGBA or CMYK at 8 bits a
// sample.
//
// Files of either byte order are read; the picture lands in the bitmap top row first. Every other
// layout (other compressions, tiles, separate planes, grey+alpha, 16-bit colour, odd depths,
// signed or floating-point samples, other predictors, rows stored other than top down and left to
// right) it refuses with ETIFFUnsupportedError, so that the picture loader can hand the file to
// libtiff instead.

#include "imaging/ImageProgress.h"
#include "platform/Bitmap.h"
#include "platform/KVError.h"

#include <cstdint>
#include <span>
#include <string>

namespace kv {

// A TIFF this reader cannot decode but another reader may: "Unsupported Compression = 8", a tiled
// image, or a layout of samples it does not know ("Unsupported Planar Configuration = 2 (...)").
class ETIFFUnsupportedError : public EKorvelaError {
public:
    using EKorvelaError::EKorvelaError;
};

// Reads the TIFF held in `data` into `bitmap`. Every message starts with `name`: "Invalid TIF
// File: ..." with the byte, "no image" when the file has no image directory, "Width or Height is
// Zero", "Invalid LZW Code in the strip at byte N", ETIFFUnsupportedError for "Unsupported
// Compression = N", tiled images and "Unsupported Bits/Pixel: N (...)", "Unsupported Photometric
// Interpretation", "Sample Format", "Orientation", "Planar Configuration" or "Predictor" layouts,
// and the picture budget's messages (platform/PictureBudget.h) for sizes the file cannot back. On
// any error the bitmap keeps its picture. Image data cut short ends the decoding quietly: rows
// not decoded stay 0.
void ReadTIFF(std::span<const uint8_t> data, TBitmap& bitmap, const TImageProgress& progress = {},
              const std::string& name = "TIFF file");

} // namespace kv
