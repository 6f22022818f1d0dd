#pragma once
// Vectors for the mesher's large arrays (triangles, heap), backed by huge pages
// where the system offers them. The mesher reads them at random: with 4 KB pages nearly every
// access late in a run also misses the address translation cache, which on a virtual machine costs
// as much again as the miss itself. Blocks under 4 MB come from the ordinary allocator.

#include "platform/HugePages.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace kv::detail {

template <class T> struct THugePageAllocator {
    using value_type = T;
    static constexpr size_t HugePage = size_t{2} << 20;
    static constexpr size_t Threshold = 2 * HugePage;

    THugePageAllocator() = default;
    template <class U> THugePageAllocator(const THugePageAllocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < Threshold)
            return std::allocator<T>().allocate(n);
        // Aligned to the huge page and advised before the first touch, so the faults map huge pages.
        const size_t rounded = (bytes + HugePage - 1) / HugePage * HugePage;
        void* block = std::aligned_alloc(HugePage, rounded);
        if (!block)
            throw std::bad_alloc();
        PreferHugePages(block, rounded);
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) noexcept
    {
        if (n * sizeof(T) < Threshold)
            std::allocator<T>().deallocate(block, n);
        else
            std::free(block);
    }
    template <class U> bool operator==(const THugePageAllocator<U>&) const noexcept { return true; }
};

template <class T> using THugeVector = std::vector<T, THugePageAllocator<T>>;

} // namespace kv::detail
