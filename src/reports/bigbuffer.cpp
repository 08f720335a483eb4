#include "bigbuffer.h"

#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace horavia {
namespace {

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundedUp(std::size_t bytes)
{
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}
#endif

} // namespace

void* bigAllocate(std::size_t bytes)
{
#if defined(__linux__)
    if (bytes >= kBigBlockBytes) {
        // Mapped a huge page larger than asked, then cut to a huge-page boundary at both ends.
        const std::size_t size = roundedUp(bytes);
        void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start)
            ::munmap(mapped, aligned - start);
        if (const std::size_t after = start + size + kHugePage - (aligned + size); after > 0)
            ::munmap(reinterpret_cast<void*>(aligned + size), after);
        // Only advice: without huge pages the block still works, page by page.
        ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
#endif
    return ::operator new(bytes);
}

void bigFree(void* p, std::size_t bytes)
{
    if (!p)
        return;
#if defined(__linux__)
    if (bytes >= kBigBlockBytes) {
        ::munmap(p, roundedUp(bytes));
        return;
    }
#else
    (void)bytes;
#endif
    ::operator delete(p);
}

} // namespace horavia
