#pragma once
// Joining raw deflate streams compressed on their own (one per band of rows, on several threads)
// into one stream, as a zlib stream inside a PNG must be.
//
// A whole-buffer compressor ends every stream with a block marked final, wherever its last bit
// falls. To join, the final mark of every stream but the last is cleared and the stream is closed
// with an empty stored block, which pads it to a whole byte; the next stream follows from there.
// Both need the bit where the last block starts and the bit where the stream ends, which only
// walking the stream's blocks tells.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

struct TDeflateEnd {
    uint64_t LastBlockBit = 0; // the bit that marks the last block final (from the first byte's low bit)
    uint64_t EndBit = 0;       // the bit just after the end of the last block
};

// Walks the blocks of a complete raw deflate stream, decoding its codes without producing the
// data. Throws EKorvelaError when the stream is not valid deflate (which a compressor's own output
// never is; the check keeps a fault from writing a broken file).
TDeflateEnd FindDeflateEnd(const uint8_t* data, size_t size);

// Appends the stream to `joined` so that more streams can follow: its final mark cleared, then an
// empty stored block up to the next whole byte. The bits after `end.EndBit` in the last byte are
// taken as zero padding, as compressors leave them.
void AppendOpenDeflate(std::string& joined, const uint8_t* data, size_t size, const TDeflateEnd& end);

} // namespace kv
