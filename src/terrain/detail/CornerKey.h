#pragma once
// Corners told apart by their bits: the key of a welded vertex (+0 and -0 are one corner).

#include <bit>
#include <cstddef>
#include <cstdint>

namespace kv::detail {

struct TCornerKey {
    uint32_t X, Y, Z;
    bool operator==(const TCornerKey&) const = default;
};

inline TCornerKey CornerKey(float x, float y, float z)
{
    return {std::bit_cast<uint32_t>(x + 0.0f), std::bit_cast<uint32_t>(y + 0.0f), std::bit_cast<uint32_t>(z + 0.0f)};
}

struct TCornerHash {
    size_t operator()(const TCornerKey& k) const
    {
        uint64_t h = k.X * 0x9E3779B97F4A7C15ull;
        h ^= (h >> 29) + k.Y * 0xBF58476D1CE4E5B9ull;
        h ^= (h >> 31) + k.Z * 0x94D049BB133111EBull;
        return size_t(h ^ (h >> 32));
    }
};

} // namespace kv::detail
