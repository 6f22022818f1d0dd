/*
 * Fills a TBitmap's pixels with one value, or inverts them. Span writes whole clipped runs of a
 * row directly for 8-, 24- and 32-bit formats and falls back to Put for anything else; Put falls
 * back in turn to the bitmap's SetValue and GetValue. The clip rectangle is never compared with
 * the bitmap's size, so it must already lie inside the bitmap.
 */
#pragma once
// Writes one stored value (or inverts) pixel by pixel and span by span, inside a clip rectangle
// that the caller has already cut to the bitmap's bounds.

#include "platform/Bitmap.h"
#include "platform/Rect.h"

#include <cstdint>
#include <cstring>

namespace kv {

class TPixelPlotter {
public:
    TPixelPlotter(TBitmap& bitmap, const TRect& clip, uint32_t value, bool invert)
        : Bitmap_(bitmap), Clip_(clip), Value_(value), Invert_(invert), Mask_(bitmap.ValueMask()),
          Format_(bitmap.PixelFormat())
    {
    }

    void Plot(int32_t x, int32_t y)
    {
        if (Clip_.Contains(x, y))
            Put(x, y);
    }

    // Pixels x0 .. x1 - 1 of row y, cut to the clip rectangle.
    void Span(int32_t y, int64_t x0, int64_t x1)
    {
        if (y < Clip_.Top || y >= Clip_.Bottom)
            return;
        // Clamping happens in 64 bits before narrowing: a span from -5 to 10 on a clip of 0..8
        // writes pixels 0 to 7.
        const auto from = int32_t(x0 < Clip_.Left ? Clip_.Left : x0);
        const auto to = int32_t(x1 > Clip_.Right ? Clip_.Right : x1);
        if (from >= to)
            return;
        uint8_t* row = Bitmap_.ScanLine(y);
        // Inverting flips every bit of the stored bytes. For 8 and 24 bits this is done byte by
        // byte; any other format goes through Put, which XORs with the bitmap's value mask.
        if (Invert_) {
            switch (Format_) {
            case pf8bit:
                for (int32_t x = from; x < to; ++x)
                    row[x] = uint8_t(~row[x]);
                return;
            case pf24bit:
                for (size_t i = size_t(from) * 3; i < size_t(to) * 3; ++i)
                    row[i] = uint8_t(~row[i]);
                return;
            default:
                for (int32_t x = from; x < to; ++x)
                    Put(x, y);
                return;
            }
        }
        switch (Format_) {
        case pf8bit:
            // Only the value's low byte is stored in an 8-bit row.
            std::memset(row + from, int(Value_ & 0xFF), size_t(to - from));
            return;
        case pf24bit: {
            // The value's low byte is stored first: 0x00FF8040 writes the bytes 0x40, 0x80, 0xFF.
            const auto b = uint8_t(Value_), g = uint8_t(Value_ >> 8), r = uint8_t(Value_ >> 16);
            for (uint8_t *p = row + size_t(from) * 3, *end = row + size_t(to) * 3; p < end; p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            }
            return;
        }
        case pf32bit: {
            const uint8_t bytes[4] = {uint8_t(Value_), uint8_t(Value_ >> 8), uint8_t(Value_ >> 16),
                                      uint8_t(Value_ >> 24)};
            // Copying the four prepared bytes gives the same layout as Put's byte-by-byte 32-bit
            // write, whatever the machine's byte order.
            for (uint8_t *p = row + size_t(from) * 4, *end = row + size_t(to) * 4; p < end; p += 4)
                std::memcpy(p, bytes, 4);
            return;
        }
        default:
            for (int32_t x = from; x < to; ++x)
                Put(x, y);
            return;
        }
    }

private:
    void Put(int32_t x, int32_t y)
    {
        // 24-bit pixels come first because both writing and inverting them touch the three bytes
        // directly.
        if (Format_ == pf24bit) {
            uint8_t* p = Bitmap_.ScanLine(y) + size_t(x) * 3;
            if (Invert_) {
                p[0] = uint8_t(~p[0]);
                p[1] = uint8_t(~p[1]);
                p[2] = uint8_t(~p[2]);
            } else {
                p[0] = uint8_t(Value_);
                p[1] = uint8_t(Value_ >> 8);
                p[2] = uint8_t(Value_ >> 16);
            }
            return;
        }
        // The common formats written here, not through a call per pixel.
        if (!Invert_ && Format_ == pf32bit) {
            uint8_t* p = Bitmap_.ScanLine(y) + size_t(x) * 4;
            p[0] = uint8_t(Value_);
            p[1] = uint8_t(Value_ >> 8);
            p[2] = uint8_t(Value_ >> 16);
            p[3] = uint8_t(Value_ >> 24);
            return;
        }
        if (!Invert_ && Format_ == pf8bit) {
            Bitmap_.ScanLine(y)[x] = uint8_t(Value_);
            return;
        }
        // The remaining cases, such as an inverted 32-bit pixel or another format, use the
        // bitmap's own accessors. XOR with the mask flips only the bits a value can hold.
        Bitmap_.SetValue(x, y, Invert_ ? Bitmap_.GetValue(x, y) ^ Mask_ : Value_);
    }

    TBitmap& Bitmap_;
    TRect Clip_;
    uint32_t Value_;
    bool Invert_;
    // The mask and format are read once at construction, so the bitmap's format must not change
    // while the plotter is in use.
    uint32_t Mask_;
    TPixelFormat Format_;
};

} // namespace kv
