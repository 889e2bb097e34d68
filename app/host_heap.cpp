#include "app/host_heap.h"

#include <malloc.h>

namespace host {

namespace {

// Blocks up to this size come from the heap, not from a mapping of their
// own that each free unmaps (the C library's default moves between 128 KB
// and its limit, 32 MB, with what was freed last).
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;
// Free memory at the heap's top up to this size stays mapped.
constexpr int kFreeHeapKept = 64 * 1024 * 1024;

}  // namespace

void keepFreedHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, kFreeHeapKept);
#endif
}

}  // namespace host
