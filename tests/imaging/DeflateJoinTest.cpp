// Joining separately compressed deflate streams: the last block found by walking the blocks is the
// one zlib's inflater finds, and the joined stream inflates to the pieces in order.
#include "DeflateJoin.h"

#include "platform/KVError.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace kv {
namespace {

using TBytes = std::vector<uint8_t>;

// The same seed always gives the same bytes, so every case is reproducible.
TBytes SampleData(size_t size, int kind, uint32_t seed)
{
    std::mt19937 random(seed);
    TBytes data(size);
    for (size_t i = 0; i < size; ++i) {
        switch (kind) {
        case 0:
            data[i] = uint8_t(random());
            break; // noise: stored blocks
        case 1:
            // Values 0 to 4 in runs of 37 bytes, raised by one at about a third of positions.
            data[i] = uint8_t((i / 37) % 5 + (random() % 3 == 0));
            break; // runs and repeats
        default:
            data[i] = uint8_t(i * i % 251);
            break; // long repeats
        }
    }
    return data;
}

TBytes ZlibRaw(const TBytes& data, int level, int strategy)
{
    z_stream stream{};
    // Negative window bits give raw deflate, with no zlib header or trailer.
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
    // deflateBound plus some slack lets a single Z_FINISH call finish the stream, as the
    // expectation below requires.
    TBytes out(deflateBound(&stream, uLong(data.size())) + 16);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

TBytes LibdeflateRaw(const TBytes& data, int level)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    TBytes out(libdeflate_deflate_compress_bound(compressor, data.size()));
    // libdeflate returns 0 when the output does not fit, which would leave an empty stream.
    out.resize(libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// The raw stream inflated; `lastBlockBit` gets where zlib's inflater found the last block to start.
TBytes Inflate(const uint8_t* data, size_t size, size_t expected, uint64_t* lastBlockBit = nullptr)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    // One spare byte lets an over-long stream show up as a size mismatch rather than stopping at
    // the buffer's end.
    TBytes out(expected + 1);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(size);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    int status = Z_OK;
    uint64_t boundary = 0;
    while (status == Z_OK) {
        // Z_BLOCK makes inflate return at each block boundary; the loop ends at Z_STREAM_END or on
        // any error, which the expectation below catches.
        status = inflate(&stream, Z_BLOCK);
        // Stopped between blocks: data_type's low bits are the bits of the last byte taken that
        // are not used yet.
        if (status == Z_OK && (stream.data_type & 128) && !(stream.data_type & 64))
            boundary = uint64_t(size - stream.avail_in) * 8 - uint64_t(stream.data_type & 7);
    }
    EXPECT_EQ(status, Z_STREAM_END);
    if (lastBlockBit)
        *lastBlockBit = boundary;
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

struct TStreamCase {
    const char* Name;
    int Kind;
    size_t Size;
    int ZlibLevel;    // -1: libdeflate instead
    int ZlibStrategy; // or libdeflate's level
};

const TStreamCase StreamCases[] = {
    {"noise, libdeflate fastest (stored blocks)", 0, 200000, -1, 1},
    {"runs, libdeflate fastest (dynamic codes)", 1, 300000, -1, 1},
    {"repeats, libdeflate best", 2, 100000, -1, 12},
    {"runs, zlib fixed codes", 1, 50000, 6, Z_FIXED},
    {"runs, zlib Huffman only", 1, 50000, 6, Z_HUFFMAN_ONLY},
    {"repeats, zlib stored", 2, 70000, 0, Z_DEFAULT_STRATEGY},
    {"one byte, libdeflate", 1, 1, -1, 1},
    {"empty, zlib", 1, 0, 6, Z_DEFAULT_STRATEGY},
};

TBytes Compress(const TStreamCase& c, const TBytes& data)
{
    // A negative zlib level selects libdeflate, with the strategy field read as its level.
    return c.ZlibLevel < 0 ? LibdeflateRaw(data, c.ZlibStrategy) : ZlibRaw(data, c.ZlibLevel, c.ZlibStrategy);
}

TEST(DeflateJoinTest, FindsTheLastBlockWhereZlibDoesAndTheEndInTheLastByte)
{
    for (const TStreamCase& c : StreamCases) {
        SCOPED_TRACE(c.Name);
        const TBytes data = SampleData(c.Size, c.Kind, 7);
        const TBytes deflated = Compress(c, data);
        uint64_t zlibLastBlock = 0;
        // ASSERT confirms the stream round-trips before the found positions are trusted.
        ASSERT_EQ(Inflate(deflated.data(), deflated.size(), data.size(), &zlibLastBlock), data);
        const TDeflateEnd end = FindDeflateEnd(deflated.data(), deflated.size());
        EXPECT_EQ(end.LastBlockBit, zlibLastBlock);
        // A block's first header bit is its final mark; deflate packs bits from the low end of
        // each byte, so bit 77 is bit 5 of byte 9.
        EXPECT_TRUE(deflated[end.LastBlockBit / 8] >> (end.LastBlockBit % 8) & 1) << "the final mark";
        // The compressors stop in the stream's last byte (the joining test pins the exact bit).
        EXPECT_EQ((end.EndBit + 7) / 8, deflated.size());
    }
}

TEST(DeflateJoinTest, JoinedStreamsInflateToThePiecesInOrder)
{
    // Every case after every other, so each kind of block end meets each kind of start.
    TBytes joinedData;
    std::string joined;
    TBytes lastDeflated;
    uint32_t seed = 1;
    // Two rounds also put the last case, the empty one, before the first; the seed changes so each
    // piece differs.
    for (int round = 0; round < 2; ++round) {
        for (const TStreamCase& c : StreamCases) {
            const TBytes data = SampleData(c.Size, c.Kind, seed++);
            const TBytes deflated = Compress(c, data);
            joinedData.insert(joinedData.end(), data.begin(), data.end());
            AppendOpenDeflate(joined, deflated.data(), deflated.size(),
                              FindDeflateEnd(deflated.data(), deflated.size()));
        }
    }
    // The tail goes in exactly as compressed, final mark included, so it ends the joined stream.
    const TBytes tail = SampleData(5000, 1, 99);
    const TBytes tailDeflated = LibdeflateRaw(tail, 1);
    joined.append(reinterpret_cast<const char*>(tailDeflated.data()), tailDeflated.size());
    joinedData.insert(joinedData.end(), tail.begin(), tail.end());
    const TBytes inflated = Inflate(reinterpret_cast<const uint8_t*>(joined.data()), joined.size(), joinedData.size());
    // Compared with == and sizes reported, rather than printing both large vectors.
    EXPECT_TRUE(inflated == joinedData) << "inflated " << inflated.size() << " of " << joinedData.size() << " bytes";
}

TEST(DeflateJoinTest, BrokenStreamsAreRefused)
{
    const TBytes data = SampleData(20000, 1, 3);
    const TBytes deflated = LibdeflateRaw(data, 1);
    const struct {
        const char* Name;
        TBytes Stream;
    } cases[] = {
        {"cut short", TBytes(deflated.begin(), deflated.begin() + long(deflated.size() / 2))},
        {"reserved block type", TBytes{0x07}},
        {"stored length without its complement", TBytes{0x01, 0x05, 0x00, 0x00, 0x00}},
        {"nothing", TBytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_THROW(FindDeflateEnd(c.Stream.data(), c.Stream.size()), EKorvelaError);
    }
}

} // namespace
} // namespace kv
