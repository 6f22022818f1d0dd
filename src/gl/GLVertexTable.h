#pragma once
// Finding the vertex already made for a set of values: an open-addressing hash table of vertex
// numbers, the vertices' values kept by the caller (who hashes them and tells two apart). Used
// to fold a mesh's per-corner data into shared vertices.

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

class TVertexTable {
public:
    // Room for `entries` vertices at most half full.
    explicit TVertexTable(size_t entries)
    {
        int bits = 4;
        while ((size_t{1} << bits) < 2 * entries)
            ++bits;
        Shift_ = 64 - bits;
        Slots_.assign(size_t{1} << bits, NoVertex);
    }

    // The vertex already entered that `same` accepts, or `candidate` entered and returned.
    template <class TSame> uint32_t FindOrAdd(uint64_t hash, uint32_t candidate, TSame same)
    {
        const size_t mask = Slots_.size() - 1;
        for (size_t i = (hash * 0xD6E8FEB86659FD93ull) >> Shift_;; i = (i + 1) & mask) {
            const uint32_t slot = Slots_[i];
            if (slot == NoVertex) {
                Slots_[i] = candidate;
                return candidate;
            }
            if (same(slot))
                return slot;
        }
    }

    // The vertex entered that `same` accepts, or NoVertex.
    template <class TSame> uint32_t Find(uint64_t hash, TSame same) const
    {
        const size_t mask = Slots_.size() - 1;
        for (size_t i = (hash * 0xD6E8FEB86659FD93ull) >> Shift_;; i = (i + 1) & mask) {
            const uint32_t slot = Slots_[i];
            if (slot == NoVertex || same(slot))
                return slot;
        }
    }

private:
    std::vector<uint32_t> Slots_;
    int Shift_ = 60;
};

} // namespace kv
