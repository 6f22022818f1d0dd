#include "MesherGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1; older kernels refuse it
#endif
#endif

namespace kv::detail {

namespace {

// The tally of the samples with data: whether any sample is void, the largest magnitude (at least
// 1), the lowest and the highest.
struct TTally {
    bool Voids = false;
    float Largest = 1.0f;
    float Lowest = std::numeric_limits<float>::infinity();
    float Highest = -std::numeric_limits<float>::infinity();

    void Add(const TTally& other)
    {
        Voids |= other.Voids;
        Largest = std::max(Largest, other.Largest);
        Lowest = std::min(Lowest, other.Lowest);
        Highest = std::max(Highest, other.Highest);
    }
};

// Backs the block with huge pages, synchronously, wherever a whole 2 MB page fits inside it (its
// ends stay in small pages).
void CollapseToHugePages([[maybe_unused]] const void* data, [[maybe_unused]] size_t bytes)
{
#if defined(__linux__)
    constexpr uintptr_t hugePage = uintptr_t{2} << 20;
    const auto start = (reinterpret_cast<uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_COLLAPSE); // advice: a refusal changes nothing
#endif
}

// Moves a run of samples to huge pages and tallies it, four samples at a time without branches
// (a void is NaN or at or below the limit; "greater than the limit" is false for both).
TTally PrepareRun(const float* from, size_t count, float voidLimit)
{
    CollapseToHugePages(from, count * sizeof(float));
    const __m128 limit = _mm_set1_ps(voidLimit), sign = _mm_set1_ps(-0.0f);
    const __m128 high = _mm_set1_ps(std::numeric_limits<float>::infinity()),
                 low = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    __m128 voids = _mm_setzero_ps(), largest = _mm_set1_ps(1.0f), lowest = high, highest = low;
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 value = _mm_loadu_ps(from + i);
        const __m128 data = _mm_cmpgt_ps(value, limit);
        voids = _mm_or_ps(voids, _mm_cmpngt_ps(value, limit));
        largest = _mm_max_ps(largest, _mm_and_ps(data, _mm_andnot_ps(sign, value)));
        lowest = _mm_min_ps(lowest, _mm_or_ps(_mm_and_ps(data, value), _mm_andnot_ps(data, high)));
        highest = _mm_max_ps(highest, _mm_or_ps(_mm_and_ps(data, value), _mm_andnot_ps(data, low)));
    }
    alignas(16) float lanes[4][4];
    _mm_store_ps(lanes[0], voids);
    _mm_store_ps(lanes[1], largest);
    _mm_store_ps(lanes[2], lowest);
    _mm_store_ps(lanes[3], highest);
    TTally tally;
    for (int k = 0; k < 4; ++k) {
        uint32_t bits;
        std::memcpy(&bits, &lanes[0][k], sizeof bits);
        tally.Voids |= bits != 0;
        tally.Largest = std::max(tally.Largest, lanes[1][k]);
        tally.Lowest = std::min(tally.Lowest, lanes[2][k]);
        tally.Highest = std::max(tally.Highest, lanes[3][k]);
    }
    for (; i < count; ++i) {
        const float value = from[i];
        if (!(value > voidLimit)) {
            tally.Voids = true;
        } else {
            tally.Largest = std::max(tally.Largest, std::fabs(value));
            tally.Lowest = std::min(tally.Lowest, value);
            tally.Highest = std::max(tally.Highest, value);
        }
    }
    return tally;
}

} // namespace

TGridFacts PrepareGrid(const TElevationGridView& grid, int32_t threads)
{
    const auto count = size_t(grid.CellCount());
    TTally tally;
    if (threads >= 2 && count >= (size_t{1} << 22)) {
        // Halves on two threads (the kernel's page copies too).
        const size_t half = count / 2;
        TTally second;
        std::thread other([&] { second = PrepareRun(grid.Cells + half, count - half, grid.VoidLimit); });
        tally = PrepareRun(grid.Cells, half, grid.VoidLimit);
        other.join();
        tally.Add(second);
    } else {
        tally = PrepareRun(grid.Cells, count, grid.VoidLimit);
    }
    TGridFacts facts;
    facts.HasVoids = tally.Voids;
    facts.Negligible = double(tally.Largest) * 0x1p-30;
    facts.FloatMargin = double(tally.Largest) * 0x1p-20;
    facts.Relief = tally.Highest >= tally.Lowest ? double(tally.Highest) - double(tally.Lowest) : 0.0;
    return facts;
}

} // namespace kv::detail
