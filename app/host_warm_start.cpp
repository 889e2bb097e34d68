#include "app/host_warm_start.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

namespace host {
namespace {

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

// What the first frame of a game allocates on the main thread's heap
// before and while it draws (the script world, the scene, the driver's
// buffers): more is reused later, less leaves pages to fault then.
constexpr size_t kWarmHeapBytes = 16u * 1024u * 1024u;

// Page tables for the program's own read-only segments (code, constants),
// whose pages are in the page cache but not yet mapped into this process.
// A kernel without MADV_POPULATE_READ refuses it, and nothing is lost.
// The program itself is the first object: the walk ends after it.
int populateOwnSegments(dl_phdr_info* info, size_t, void*) {
    const long page = ::sysconf(_SC_PAGESIZE);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0)
            continue;
        const uintptr_t start = (info->dlpi_addr + segment.p_vaddr) & ~uintptr_t(page - 1);
        const uintptr_t end = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
    }
    return 1;
}

void warm(void* heap) {
    dl_iterate_phdr(&populateOwnSegments, nullptr);
    if (heap) {
        // Written, not only read: a read maps the shared zero page, which
        // the first real write must replace again.
        std::memset(heap, 0, kWarmHeapBytes);
        // Freed on the heap of the thread that allocated it (the C library
        // returns a block to its own arena), where it stays mapped: the
        // heap keeps freed memory (host_heap.h).
        std::free(heap);
    }
}

}  // namespace

void warmStartWhileDriverLoads() {
    // Allocated here, so that the block belongs to the main thread's heap.
    void* heap = std::malloc(kWarmHeapBytes);
    try {
        std::thread(&warm, heap).detach();
    } catch (const std::exception&) {
        std::free(heap);
    }
}

}  // namespace host
