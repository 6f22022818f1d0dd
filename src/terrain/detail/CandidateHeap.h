#pragma once
// A binary max-heap of triangles keyed by their candidate's error, with each triangle's position
// kept so that a rescanned triangle is moved or removed in place (log n, no search). Keys are
// single precision rounded up, so an entry is 8 bytes and never understates an error.

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace kv::detail {

class TCandidateHeap {
public:
    struct TEntry {
        float Key;
        int32_t Triangle;
    };

    void Reserve(size_t triangles)
    {
        Entries_.reserve(triangles);
        Position_.reserve(triangles);
    }
    bool Empty() const { return Entries_.empty(); }
    const TEntry& Top() const { return Entries_.front(); }

    // Puts the triangle in with this key, or moves it there when it is in already.
    void Set(int32_t triangle, double exactKey)
    {
        float key = float(exactKey);
        if (double(key) < exactKey)
            key = std::nextafter(key, std::numeric_limits<float>::infinity());
        if (size_t(triangle) >= Position_.size())
            Position_.resize(size_t(triangle) + 1, -1);
        int32_t at = Position_[size_t(triangle)];
        if (at < 0) {
            at = int32_t(Entries_.size());
            Entries_.push_back({key, triangle});
            Position_[size_t(triangle)] = at;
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
        if (size_t(triangle) >= Position_.size() || Position_[size_t(triangle)] < 0)
            return;
        const int32_t at = Position_[size_t(triangle)];
        Position_[size_t(triangle)] = -1;
        const TEntry last = Entries_.back();
        Entries_.pop_back();
        if (at == int32_t(Entries_.size()))
            return;
        Place(at, last);
        Up(at);
        Down(Position_[size_t(last.Triangle)]);
    }

private:
    void Place(int32_t at, TEntry entry)
    {
        Entries_[size_t(at)] = entry;
        Position_[size_t(entry.Triangle)] = at;
    }
    void Up(int32_t at)
    {
        const TEntry moving = Entries_[size_t(at)];
        while (at > 0) {
            const int32_t parent = (at - 1) / 2;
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
            int32_t child = 2 * at + 1;
            if (child >= count)
                break;
            if (child + 1 < count && Entries_[size_t(child)].Key < Entries_[size_t(child + 1)].Key)
                ++child;
            if (!(moving.Key < Entries_[size_t(child)].Key))
                break;
            Place(at, Entries_[size_t(child)]);
            at = child;
        }
        Place(at, moving);
    }

    std::vector<TEntry> Entries_;
    std::vector<int32_t> Position_; // per triangle: index in Entries_, -1 when out
};

} // namespace kv::detail
