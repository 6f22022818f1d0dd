#pragma once
// Finding the vertex already made for a set of values: an open-addressing hash table of vertex
// numbers, the vertices' values kept by the caller (who hashes them and tells two apart). The
// model writers fold a mesh's corners into shared vertices with it.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

inline constexpr uint32_t NoVertex = 0xFFFFFFFFu;

// A step of a 64-bit hash over a stream of words.
inline uint64_t HashMixIn(uint64_t hash, uint64_t bits)
{
    return (std::rotl(hash, 23) ^ bits) * 0x9E3779B97F4A7C15ull;
}

// Each slot keeps 32 bits of its vertex's hash beside the number, so that a probe passes over
// other vertices without reading their values (a cache miss each in a large mesh): `same` is
// asked only about vertices whose hash agrees.
class TVertexTable {
public:
    // Room for `entries` vertices at most half full.
    explicit TVertexTable(size_t entries)
    {
        int bits = 4;
        while ((size_t{1} << bits) < 2 * entries)
            ++bits;
        Shift_ = 64 - bits;
        Slots_.assign(size_t{1} << bits, Empty);
    }

    // The vertex already entered that `same` accepts, or `candidate` entered and returned.
    template <class TSame> uint32_t FindOrAdd(uint64_t hash, uint32_t candidate, TSame same)
    {
        const size_t mask = Slots_.size() - 1;
        const uint64_t tag = hash << 32;
        for (size_t i = Start(hash);; i = (i + 1) & mask) {
            const uint64_t slot = Slots_[i];
            if (slot == Empty) {
                Slots_[i] = tag | candidate;
                return candidate;
            }
            if ((slot & TagMask) == tag && same(uint32_t(slot)))
                return uint32_t(slot);
        }
    }

    // The vertex entered that `same` accepts, or NoVertex.
    template <class TSame> uint32_t Find(uint64_t hash, TSame same) const
    {
        const size_t mask = Slots_.size() - 1;
        const uint64_t tag = hash << 32;
        for (size_t i = Start(hash);; i = (i + 1) & mask) {
            const uint64_t slot = Slots_[i];
            if (slot == Empty)
                return NoVertex;
            if ((slot & TagMask) == tag && same(uint32_t(slot)))
                return uint32_t(slot);
        }
    }

    // Asks for the memory that a look-up of `hash` starts at, ahead of the look-up.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(&Slots_[Start(hash)]); }

private:
    // No vertex number is NoVertex, so no entered slot is all ones.
    static constexpr uint64_t Empty = ~uint64_t{0};
    static constexpr uint64_t TagMask = ~uint64_t{0} << 32;
    size_t Start(uint64_t hash) const { return size_t((hash * 0xD6E8FEB86659FD93ull) >> Shift_); }

    std::vector<uint64_t> Slots_;
    int Shift_ = 60;
};

} // namespace kv
