#pragma once
// Storage for arrays of many megabytes (the rows of a large report, the keys of its sorts).
// On Linux such blocks are asked for in huge pages: touching each 4 KB page for the first
// time costs more than the work a report does in it.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace horavia {

// Blocks from this size on take the huge-page path; smaller ones come from operator new.
inline constexpr std::size_t kBigBlockBytes = std::size_t{4} << 20;
void* bigAllocate(std::size_t bytes);
void bigFree(void* p, std::size_t bytes);

template <typename T> struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <typename U> BigAllocator(const BigAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(bigAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { bigFree(p, n * sizeof(T)); }
    // Sized without zeroing: what is made to be filled is not written twice.
    template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const BigAllocator<U>&) const { return true; }
};

template <typename T> using BigVector = std::vector<T, BigAllocator<T>>;

} // namespace horavia
