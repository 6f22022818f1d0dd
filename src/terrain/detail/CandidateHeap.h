#pragma once
// A 4-ary max-heap of triangles keyed by their candidate's error, with each triangle's position
// kept so that a rescanned triangle is moved or removed in place (log n, no search). Keys are
// single precision rounded up, so an entry is 8 bytes and never understates an error; four
// children per entry halve the levels a sift crosses, each level's children in one cache line.
// The position is stored beside the caller's own state of the triangle (TState), which a rescan
// has just touched: the lookup then finds its line in cache.

#include "HugePageVector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace kv::detail {

template <class TState> class TCandidateHeap {
public:
    struct TEntry {
        float Key;
        int32_t Triangle;
    };

    void Reserve(size_t triangles)
    {
        Entries_.reserve(triangles);
        Slots_.reserve(triangles);
    }
    // Room for triangles 0..count-1 (new ones out of the heap, with a default state).
    void Resize(size_t count)
    {
        if (Slots_.size() < count)
            Slots_.resize(count);
    }
    size_t Size() const { return Slots_.size(); }
    TState& State(int32_t triangle) { return Slots_[size_t(triangle)].State; }
    const TState& State(int32_t triangle) const { return Slots_[size_t(triangle)].State; }
    bool Empty() const { return Entries_.empty(); }
    const TEntry& Top() const { return Entries_.front(); }
    // The likely next top once the top's key falls: its largest child (-1 when it has none).
    int32_t RunnerUp() const
    {
        const auto count = int32_t(Entries_.size());
        int32_t best = -1;
        for (int32_t c = 1; c < std::min(5, count); ++c)
            if (best < 0 || Entries_[size_t(best)].Key < Entries_[size_t(c)].Key)
                best = c;
        return best < 0 ? -1 : Entries_[size_t(best)].Triangle;
    }

    // Puts the triangle in with this key, or moves it there when it is in already.
    void Set(int32_t triangle, double exactKey)
    {
        float key = float(exactKey);
        if (double(key) < exactKey)
            key = std::nextafter(key, std::numeric_limits<float>::infinity());
        int32_t at = Slots_[size_t(triangle)].Position;
        if (at < 0) {
            at = int32_t(Entries_.size());
            Entries_.push_back({key, triangle});
            Slots_[size_t(triangle)].Position = at;
            Up(at);
            return;
        }
        const float old = Entries_[size_t(at)].Key;
        Entries_[size_t(at)].Key = key;
        if (key > old)
            Up(at);
        else
            Down(at);
    }

    void Remove(int32_t triangle)
    {
        const int32_t at = Slots_[size_t(triangle)].Position;
        if (at < 0)
            return;
        Slots_[size_t(triangle)].Position = -1;
        const TEntry last = Entries_.back();
        Entries_.pop_back();
        if (at == int32_t(Entries_.size()))
            return;
        Place(at, last);
        Up(at);
        Down(Slots_[size_t(last.Triangle)].Position);
    }

private:
    void Place(int32_t at, TEntry entry)
    {
        Entries_[size_t(at)] = entry;
        Slots_[size_t(entry.Triangle)].Position = at;
    }
    void Up(int32_t at)
    {
        const TEntry moving = Entries_[size_t(at)];
        while (at > 0) {
            const int32_t parent = (at - 1) / 4;
            if (!(Entries_[size_t(parent)].Key < moving.Key))
                break;
            Place(at, Entries_[size_t(parent)]);
            at = parent;
        }
        Place(at, moving);
    }
    void Down(int32_t at)
    {
        const TEntry moving = Entries_[size_t(at)];
        const auto count = int32_t(Entries_.size());
        for (;;) {
            const int32_t first = 4 * at + 1;
            if (first >= count)
                break;
            int32_t child = first;
            const int32_t last = std::min(first + 4, count);
            for (int32_t c = first + 1; c < last; ++c)
                if (Entries_[size_t(child)].Key < Entries_[size_t(c)].Key)
                    child = c;
            if (!(moving.Key < Entries_[size_t(child)].Key))
                break;
            Place(at, Entries_[size_t(child)]);
            at = child;
        }
        Place(at, moving);
    }

    struct TSlot {
        int32_t Position = -1; // index in Entries_, -1 when out
        TState State;
    };
    THugeVector<TEntry> Entries_;
    THugeVector<TSlot> Slots_; // per triangle
};

} // namespace kv::detail
