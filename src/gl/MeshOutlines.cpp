#include "gl/MeshOutlines.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>

namespace kv {

namespace {

// The edges met so far: an open-addressing set of corner pairs, sized once for all the edges it
// will meet.
class TEdgeSet {
public:
    explicit TEdgeSet(size_t edges)
        : Slots_(std::bit_ceil(std::max<size_t>(2 * edges, 16)), Empty), Shift_(64 - std::countr_zero(Slots_.size()))
    {
    }

    // Whether the edge between corners `a` and `b` (either way) is new; it is met from now on.
    bool Add(uint32_t a, uint32_t b)
    {
        const uint64_t key = a < b ? (uint64_t{a} << 32 | b) : (uint64_t{b} << 32 | a);
        const size_t mask = Slots_.size() - 1;
        // Fibonacci hashing: the product's top bits pick the slot.
        for (size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> Shift_);; slot = (slot + 1) & mask) {
            if (Slots_[slot] == key)
                return false;
            if (Slots_[slot] == Empty) {
                Slots_[slot] = key;
                return true;
            }
        }
    }

private:
    // No edge is this: its corners would both be the largest 32-bit index, one past any vertex.
    static constexpr uint64_t Empty = std::numeric_limits<uint64_t>::max();
    std::vector<uint64_t> Slots_;
    int Shift_;
};

} // namespace

void AppendUniqueOutlines(std::span<const uint32_t> faceCorners, std::span<const int32_t> faces,
                          std::vector<uint32_t>& lines)
{
    TEdgeSet met(3 * faces.size());
    for (const int32_t face : faces) {
        const size_t at = 3 * static_cast<size_t>(face);
        if (face < 0 || at + 2 >= faceCorners.size())
            continue;
        const uint32_t c[3] = {faceCorners[at], faceCorners[at + 1], faceCorners[at + 2]};
        for (size_t k = 0; k < 3; ++k) {
            const uint32_t from = c[k];
            const uint32_t to = c[(k + 1) % 3];
            if (met.Add(from, to))
                lines.insert(lines.end(), {from, to});
        }
    }
}

} // namespace kv
