#pragma once
// Storage that its filler writes whole. A grid or picture of tens of megabytes zeroed on one
// thread before its cells are written costs a pass over memory and, on first touch, every page
// fault on that thread; left unwritten, its pages are first touched by the threads that fill it.

#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace kv {

// Asks a constructor or resize for storage left for the caller to write.
struct TForOverwrite {};
inline constexpr TForOverwrite ForOverwrite{};

// A vector allocator whose resize(n) leaves new elements of trivial types unwritten (resize(n,
// value) still fills them).
template <typename T> class TForOverwriteAllocator : public std::allocator<T> {
public:
    template <typename U> struct rebind {
        using other = TForOverwriteAllocator<U>;
    };

    TForOverwriteAllocator() noexcept = default;
    template <typename U> TForOverwriteAllocator(const TForOverwriteAllocator<U>&) noexcept {}

    template <typename U> void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... TArgs> void construct(U* place, TArgs&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<TArgs>(args)...);
    }
};

} // namespace kv
