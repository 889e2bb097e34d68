#pragma once
// Counts every C++ heap allocation of a benchmark's process. It replaces the
// global operator new, so exactly one file of each benchmark includes it.
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<long long> heapAllocations{0};

}  // namespace bench

// The replaced operators take their blocks from malloc and give them back
// to free, in pairs; GCC, seeing new and free meet once both are inlined,
// takes that for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    bench::heapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    bench::heapAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = static_cast<std::size_t>(alignment);
    if (void* block = std::aligned_alloc(align, (size + align - 1) / align * align))
        return block;
    throw std::bad_alloc();
}
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
