#include "DeflateJoin.h"

#include "platform/KVError.h"

#include <array>
#include <cstring>

namespace kv {

namespace {

[[noreturn]] void ThrowBadDeflate(uint64_t bit, const char* what)
{
    throw EKorvelaError("Deflate stream: " + std::string(what) + " at bit " + std::to_string(bit));
}

// Bits in deflate's order: from the low bit of each byte up.
class TBitWalker {
public:
    TBitWalker(const uint8_t* data, size_t size) : Data_(data), Size_(size), Limit_(uint64_t(size) * 8) {}

    uint64_t Position() const { return Position_; }

    // The next `count` (at most 32) bits without taking them; bits past the end read as 0.
    uint32_t Peek(int count) const
    {
        const size_t byte = size_t(Position_ >> 3);
        uint64_t word = 0;
        if (byte + 8 <= Size_)
            std::memcpy(&word, Data_ + byte, 8); // little-endian machines only, as the project is
        else
            for (size_t i = byte; i < Size_; ++i)
                word |= uint64_t(Data_[i]) << (8 * (i - byte));
        return uint32_t((word >> (Position_ & 7)) & ((uint64_t(1) << count) - 1));
    }

    // The bits from the position on, the next in the low bit: at least 57 of them (zeros past
    // the end).
    uint64_t Word() const
    {
        const size_t byte = size_t(Position_ >> 3);
        uint64_t word = 0;
        if (byte + 8 <= Size_)
            std::memcpy(&word, Data_ + byte, 8);
        else
            for (size_t i = byte; i < Size_; ++i)
                word |= uint64_t(Data_[i]) << (8 * (i - byte));
        return word >> (Position_ & 7);
    }

    void Skip(uint64_t count)
    {
        if (count > Limit_ - Position_)
            ThrowBadDeflate(Position_, "the stream ends inside a block");
        Position_ += count;
    }

    uint32_t Take(int count)
    {
        const uint32_t value = Peek(count);
        Skip(uint64_t(count));
        return value;
    }

    void AlignToByte() { Skip((8 - (Position_ & 7)) & 7); }

private:
    const uint8_t* Data_;
    size_t Size_;
    uint64_t Limit_;
    uint64_t Position_ = 0;
};

constexpr int kMaxCodeBits = 15;
constexpr int kFastBits = 10;

// A canonical Huffman code: codes of up to kFastBits bits through one table look-up, longer
// ones by counting codes per length.
class THuffmanCode {
public:
    void Build(const uint8_t* lengths, int symbolCount, uint64_t bit)
    {
        std::array<uint16_t, kMaxCodeBits + 1> offsets{};
        Counts_.fill(0);
        for (int s = 0; s < symbolCount; ++s)
            ++Counts_[lengths[s]];
        Counts_[0] = 0;
        int left = 1;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            left = 2 * left - Counts_[length];
            if (left < 0)
                ThrowBadDeflate(bit, "a Huffman code with too many codes");
        }
        for (int length = 1; length < kMaxCodeBits; ++length)
            offsets[length + 1] = uint16_t(offsets[length] + Counts_[length]);
        Fast_.fill(0);
        std::array<uint32_t, kMaxCodeBits + 2> next{};
        uint32_t code = 0;
        for (int length = 1; length <= kMaxCodeBits; ++length) {
            code = (code + Counts_[length - 1]) << 1;
            next[length] = code;
        }
        for (int s = 0; s < symbolCount; ++s) {
            const int length = lengths[s];
            if (length == 0)
                continue;
            Symbols_[offsets[length]++] = uint16_t(s);
            const uint32_t canonical = next[length]++;
            if (length > kFastBits)
                continue;
            uint32_t reversed = 0;
            for (int i = 0; i < length; ++i)
                reversed |= ((canonical >> i) & 1u) << (length - 1 - i);
            for (uint32_t i = reversed; i < (1u << kFastBits); i += 1u << length)
                Fast_[i] = uint16_t(s << 4 | length);
        }
    }

    // Decodes from the low bits of `word` and shifts the code out of it; `at` is the stream
    // position of the word's low bit, for the message of a code the table lacks.
    int DecodeWord(uint64_t& word, int& taken, uint64_t at) const
    {
        const uint16_t entry = Fast_[word & ((1u << kFastBits) - 1)];
        int length = entry & 15;
        int symbol = entry >> 4;
        if (entry == 0)
            symbol = DecodeLong(uint32_t(word & ((1u << kMaxCodeBits) - 1)), length, at);
        word >>= length;
        taken += length;
        return symbol;
    }

    int Decode(TBitWalker& bits) const
    {
        const uint32_t peek = bits.Peek(kMaxCodeBits);
        const uint16_t entry = Fast_[peek & ((1u << kFastBits) - 1)];
        if (entry != 0) {
            bits.Skip(entry & 15u);
            return entry >> 4;
        }
        int length = 0;
        const int symbol = DecodeLong(peek, length, bits.Position());
        bits.Skip(uint64_t(length));
        return symbol;
    }

private:
    // Codes longer than the table: first code of each length, in the stream's bit order.
    int DecodeLong(uint32_t peek, int& length, uint64_t at) const
    {
        int code = 0;
        int first = 0;
        int index = 0;
        for (length = 1; length <= kMaxCodeBits; ++length) {
            code |= int((peek >> (length - 1)) & 1u);
            const int count = Counts_[length];
            if (code - count < first)
                return Symbols_[index + (code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        ThrowBadDeflate(at, "a code that the Huffman table lacks");
    }

private:
    std::array<uint16_t, 1u << kFastBits> Fast_{}; // symbol << 4 | length; 0 for longer codes
    std::array<uint16_t, kMaxCodeBits + 1> Counts_{};
    std::array<uint16_t, 320> Symbols_{};
};

constexpr std::array<uint8_t, 29> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint8_t, 30> kDistanceExtraBits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void ReadDynamicCodes(TBitWalker& bits, THuffmanCode& literals, THuffmanCode& distances)
{
    const uint64_t start = bits.Position();
    const int literalCount = int(bits.Take(5)) + 257;
    const int distanceCount = int(bits.Take(5)) + 1;
    const int lengthCodeCount = int(bits.Take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        ThrowBadDeflate(start, "too many codes in a block header");
    static constexpr std::array<uint8_t, 19> order = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<uint8_t, 19> lengthCodeLengths{};
    for (int i = 0; i < lengthCodeCount; ++i)
        lengthCodeLengths[order[i]] = uint8_t(bits.Take(3));
    THuffmanCode lengthCode;
    lengthCode.Build(lengthCodeLengths.data(), 19, start);
    std::array<uint8_t, 286 + 30> lengths{};
    int filled = 0;
    while (filled < literalCount + distanceCount) {
        const int symbol = lengthCode.Decode(bits);
        int repeat = 1;
        uint8_t value = 0;
        if (symbol < 16) {
            value = uint8_t(symbol);
        } else if (symbol == 16) {
            if (filled == 0)
                ThrowBadDeflate(bits.Position(), "a repeated code length with none before it");
            value = lengths[size_t(filled - 1)];
            repeat = 3 + int(bits.Take(2));
        } else {
            repeat = symbol == 17 ? 3 + int(bits.Take(3)) : 11 + int(bits.Take(7));
        }
        if (filled + repeat > literalCount + distanceCount)
            ThrowBadDeflate(bits.Position(), "code lengths beyond the header's count");
        std::memset(lengths.data() + filled, value, size_t(repeat));
        filled += repeat;
    }
    if (lengths[256] == 0)
        ThrowBadDeflate(start, "a block without an end code");
    literals.Build(lengths.data(), literalCount, start);
    distances.Build(lengths.data() + literalCount, distanceCount, start);
}

void FixedCodes(THuffmanCode& literals, THuffmanCode& distances)
{
    std::array<uint8_t, 288> lengths{};
    std::memset(lengths.data(), 8, 144);
    std::memset(lengths.data() + 144, 9, 112);
    std::memset(lengths.data() + 256, 7, 24);
    std::memset(lengths.data() + 280, 8, 8);
    literals.Build(lengths.data(), 288, 0);
    std::memset(lengths.data(), 5, 30);
    distances.Build(lengths.data(), 30, 0);
}

// Takes the codes of one Huffman-coded block up to and including its end code. The codes are
// read from a word of the stream's bits, taken up to the walker a word at a time: a literal takes
// at most 15 bits, a length and its distance with their extra bits at most 48.
void SkipCodedBlock(TBitWalker& bits, const THuffmanCode& literals, const THuffmanCode& distances)
{
    constexpr int WordBits = 57;
    constexpr int MostForLiteral = 15;
    constexpr int MostAfterLength = 5 + 15 + 13;
    uint64_t word = bits.Word();
    int taken = 0;
    const auto refill = [&] {
        bits.Skip(uint64_t(taken)); // past the stream's end: refused here
        word = bits.Word();
        taken = 0;
    };
    for (;;) {
        if (taken > WordBits - MostForLiteral)
            refill();
        const int symbol = literals.DecodeWord(word, taken, bits.Position() + uint64_t(taken));
        if (symbol < 256)
            continue;
        if (symbol == 256) {
            bits.Skip(uint64_t(taken));
            return;
        }
        if (symbol > 285)
            ThrowBadDeflate(bits.Position() + uint64_t(taken), "an invalid length code");
        if (taken > WordBits - MostAfterLength)
            refill();
        const int lengthExtra = kLengthExtraBits[size_t(symbol - 257)];
        word >>= lengthExtra;
        taken += lengthExtra;
        const int distance = distances.DecodeWord(word, taken, bits.Position() + uint64_t(taken));
        if (distance >= 30)
            ThrowBadDeflate(bits.Position() + uint64_t(taken), "an invalid distance code");
        const int distanceExtra = kDistanceExtraBits[size_t(distance)];
        word >>= distanceExtra;
        taken += distanceExtra;
    }
}

} // namespace

TDeflateEnd FindDeflateEnd(const uint8_t* data, size_t size)
{
    TBitWalker bits(data, size);
    THuffmanCode literals;
    THuffmanCode distances;
    for (;;) {
        const uint64_t blockStart = bits.Position();
        const bool final = bits.Take(1) != 0;
        const uint32_t type = bits.Take(2);
        if (type == 0) {
            bits.AlignToByte();
            const uint32_t length = bits.Take(16);
            if ((bits.Take(16) ^ 0xFFFFu) != length)
                ThrowBadDeflate(blockStart, "a stored block whose length and its complement disagree");
            bits.Skip(uint64_t(length) * 8);
        } else if (type == 1) {
            FixedCodes(literals, distances);
            SkipCodedBlock(bits, literals, distances);
        } else if (type == 2) {
            ReadDynamicCodes(bits, literals, distances);
            SkipCodedBlock(bits, literals, distances);
        } else {
            ThrowBadDeflate(blockStart, "a block of the reserved type");
        }
        if (final)
            return {blockStart, bits.Position()};
    }
}

void AppendOpenDeflate(std::string& joined, const uint8_t* data, size_t size, const TDeflateEnd& end)
{
    const size_t start = joined.size();
    const size_t used = size_t((end.EndBit + 7) / 8);
    joined.append(reinterpret_cast<const char*>(data), used < size ? used : size);
    auto* bytes = reinterpret_cast<uint8_t*>(joined.data() + start);
    bytes[end.LastBlockBit >> 3] &= uint8_t(~(1u << (end.LastBlockBit & 7)));
    if (end.EndBit & 7)
        bytes[used - 1] &= uint8_t((1u << (end.EndBit & 7)) - 1);
    // The stored block's three header bits (not final, type 0) are zeros from the end bit on,
    // then zeros up to the next whole byte, then its length 0 and the length's complement.
    const size_t headerBytes = size_t((end.EndBit + 3 + 7) / 8);
    joined.resize(start + headerBytes, '\0');
    joined.append("\x00\x00\xFF\xFF", 4);
}

} // namespace kv
