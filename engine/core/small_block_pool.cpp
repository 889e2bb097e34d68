/*
 * Serves requests by popping a block from the free list of its size class; an empty list is
 * refilled by splitting a larger free block or a new chunk, and release pushes the block back on
 * its list. Freed neighbours are not merged, so a split is undone only when its whole chunk goes
 * back to the source. The lists and the chunk table are changed without locking except in the two
 * locked variants, so other callers hold the mutex themselves.
 */
#include "engine/core/small_block_pool.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "engine/core/address_sanitizer.h"
#include "engine/core/log.h"

// Under AddressSanitizer the payload of every free block is poisoned, so that a
// use of a released engine object is caught although the memory stays in the pool.
#if VEK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define VEK_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VEK_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
// The operands are still evaluated, so a variable used only here counts as used in a build without
// the sanitizer.
#define VEK_POOL_POISON(address, size) ((void)(address), (void)(size))
#define VEK_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace engine {
namespace {

constexpr size_t classBytes(int sizeClass) { return size_t{1} << sizeClass; }

// A null from malloc passes through; refill turns it into PoolExhausted.
void* obtainFromHeap(size_t bytes) { return std::malloc(bytes); }
void giveBackToHeap(void* chunk, size_t) { std::free(chunk); }

unsigned char* headerOf(const void* payload) {
    return static_cast<unsigned char*>(const_cast<void*>(payload)) - SmallBlockPool::kHeaderSize;
}

}  // namespace

SmallBlockPool::SmallBlockPool() : SmallBlockPool(ChunkSource{obtainFromHeap, giveBackToHeap}) {}

SmallBlockPool::SmallBlockPool(ChunkSource source) : _source(source) {}

SmallBlockPool::~SmallBlockPool() { releaseAll(); }

SmallBlockPool& SmallBlockPool::instance() {
    // Deliberately leaked: engine objects held by other static objects may be
    // released after this translation unit's statics are gone.
    static SmallBlockPool* pool = new SmallBlockPool();
    return *pool;
}

// The bit width of bytes + 7 is the smallest c with 2^c >= bytes + 8: 24 bytes give 31 and class 5
// (32 bytes), 25 give 32 and class 6, and 0 gives 7 and class 3.
int SmallBlockPool::sizeClass(size_t bytes) {
    // Checked before adding, so that huge requests cannot wrap around to a small class.
    if (bytes > kMaxRequest)
        return kLargestClass + 1;
    return static_cast<int>(std::bit_width(bytes + (kHeaderSize - 1)));
}

void SmallBlockPool::pushFree(unsigned char* block, int sizeClass) {
    // The link to the next free block overlays the header, so these eight bytes stay readable
    // while the payload is poisoned.
    VEK_POOL_UNPOISON(block, sizeof(FreeBlock));
    auto* entry = reinterpret_cast<FreeBlock*>(block);
    entry->next = _free[sizeClass];
    _free[sizeClass] = entry;
    VEK_POOL_POISON(block + kHeaderSize, classBytes(sizeClass) - kHeaderSize);
}

// Each step pushes the upper half and goes on with the lower one. From class 9 to 5, blocks of
// 256, 128, 64 and 32 bytes are pushed, then the 32 left at the start: 512 in all. With from equal
// to to, the block is pushed whole.
void SmallBlockPool::split(unsigned char* block, int from, int to) {
    for (int k = from - 1; k >= to; --k)
        pushFree(block + classBytes(k), k);
    pushFree(block, to);
}

PoolExhausted::PoolExhausted(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Formatted into the object itself, so reporting exhausted memory needs no string from the
    // heap; longer texts are cut to fit.
    std::vsnprintf(_text, sizeof _text, format, arguments);
    va_end(arguments);
}

void SmallBlockPool::refill(int sizeClass) {
    // Searching upwards takes the smallest block that will do, which keeps the larger ones for
    // larger requests.
    for (int k = sizeClass + 1; k <= kLargestClass; ++k) {
        if (FreeBlock* head = _free[k]) {
            _free[k] = head->next;
            split(reinterpret_cast<unsigned char*>(head), k, sizeClass);
            return;
        }
    }
    // Reclaiming comes before giving up, since each chunk it returns frees a table entry for the
    // new one.
    if (_chunkCount >= kMaxChunks && reclaimFreeChunks() == 0)
        throw PoolExhausted("engine objects: the limit of %zu storage chunks is reached", kMaxChunks);
    // A class 5 request takes a 16 KiB chunk and splits it; a class 20 request takes a chunk of
    // exactly 1 MiB, left unsplit.
    const int chunkClass = sizeClass > kSmallestChunkClass ? sizeClass : kSmallestChunkClass;
    const size_t bytes = classBytes(chunkClass);
    auto* chunk = static_cast<unsigned char*>(_source.obtain(bytes));
    if (!chunk)
        throw PoolExhausted("engine objects: out of memory (a chunk of %zu bytes was refused)", bytes);
    VEK_POOL_POISON(chunk, bytes);
    split(chunk, chunkClass, sizeClass);
    _chunks[_chunkCount++] = Chunk{chunk, bytes};
}

// A chunk is wholly free when the sizes of the free blocks inside it add up to its own size, as
// blocks handed out are on no list. The vectors are all allocated before a list or chunk changes,
// so a failure there leaves the pool as it was.
size_t SmallBlockPool::reclaimFreeChunks() {
    // Which chunk each free block lies in: the chunks sorted by address.
    std::vector<size_t> order(_chunkCount);
    for (size_t i = 0; i < _chunkCount; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return std::less<>()(_chunks[a].address, _chunks[b].address);
    });
    const auto chunkOf = [&](const void* block) {
        const auto after = std::upper_bound(order.begin(), order.end(), block, [this](const void* b, size_t i) {
            return std::less<>()(b, _chunks[i].address);
        });
        // The search finds the first chunk starting above the block, so the one before it holds
        // the block. There always is one, because free blocks lie only in chunks of the table.
        return *(after - 1);
    };
    std::vector<size_t> freeBytes(_chunkCount, 0);
    for (int c = 0; c <= kLargestClass; ++c)
        for (const FreeBlock* entry = _free[c]; entry; entry = entry->next)
            freeBytes[chunkOf(entry)] += classBytes(c);

    std::vector<bool> whole(_chunkCount, false);
    size_t reclaimed = 0;
    for (size_t i = 0; i < _chunkCount; ++i) {
        whole[i] = freeBytes[i] == _chunks[i].bytes;
        reclaimed += whole[i] ? 1 : 0;
    }
    if (reclaimed == 0)
        return 0;
    // The blocks of the whole chunks leave their lists (the others keep
    // their order), and the chunks go back to their source.
    for (int c = 0; c <= kLargestClass; ++c) {
        // Unlinking must finish before any chunk is given back, because the links are stored in
        // the chunks' own memory.
        FreeBlock** link = &_free[c];
        while (FreeBlock* entry = *link) {
            if (whole[chunkOf(entry)])
                *link = entry->next;
            else
                link = &entry->next;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < _chunkCount; ++i) {
        if (whole[i]) {
            VEK_POOL_UNPOISON(_chunks[i].address, _chunks[i].bytes);
            _source.giveBack(_chunks[i].address, _chunks[i].bytes);
        } else {
            // Closes the gaps in place; kept never passes i, so no entry is overwritten before it
            // is read.
            _chunks[kept++] = _chunks[i];
        }
    }
    _chunkCount = kept;
    return reclaimed;
}

void* SmallBlockPool::allocate(size_t bytes) {
    const int c = sizeClass(bytes);
    if (c > kLargestClass)
        throw PoolExhausted("engine objects: %zu bytes are more than the largest block of %zu", bytes, kMaxRequest);
    if (!_free[c])
        refill(c);
    // The link is read before the header bytes are written, as both share the block's first eight
    // bytes. The list cannot be empty here: refill either filled it or threw.
    FreeBlock* head = _free[c];
    _free[c] = head->next;
    auto* block = reinterpret_cast<unsigned char*>(head);
    VEK_POOL_UNPOISON(block + kHeaderSize, classBytes(c) - kHeaderSize);
    block[0] = 0;
    block[1] = static_cast<unsigned char>(c);
    return block + kHeaderSize;
}

void SmallBlockPool::release(void* payload) noexcept {
    if (!payload)
        return;
    unsigned char* block = headerOf(payload);
    // The class comes from the header alone, so callers need not pass a size; it must be in range
    // before it indexes the lists.
    const int c = block[1];
    if (block[0] != 0 || c < kSmallestClass || c > kLargestClass) {
        log::error("small block pool: release of a block with a damaged header was ignored");
        return;
    }
    pushFree(block, c);
}

// Growing from 20 to 24 bytes stays in class 5 and keeps the address; 25 bytes need class 6 and
// move. A smaller class moves the payload too.
void* SmallBlockPool::reallocate(void* payload, size_t bytes) {
    if (!payload)
        return allocate(bytes);
    const int oldClass = headerOf(payload)[1];
    if (sizeClass(bytes) == oldClass)
        return payload;
    void* moved = allocate(bytes);
    // The header does not record the size once requested, so the old block's full capacity is
    // copied, or less if the new size is smaller.
    const size_t capacity = classBytes(oldClass) - kHeaderSize;
    std::memcpy(moved, payload, capacity < bytes ? capacity : bytes);
    release(payload);
    return moved;
}

size_t SmallBlockPool::blockSize(const void* payload) {
    if (!payload)
        return 0;
    return classBytes(headerOf(payload)[1]);
}

// Walks every free block, so the cost grows with their number.
SmallBlockPool::Statistics SmallBlockPool::statistics() const {
    Statistics counts{};
    for (int c = 0; c <= kLargestClass; ++c) {
        for (const FreeBlock* entry = _free[c]; entry; entry = entry->next)
            ++counts[c];
    }
    return counts;
}

void SmallBlockPool::releaseAll() {
    for (size_t i = 0; i < _chunkCount; ++i) {
        // Unpoisoned first, or the next owner of this memory would be reported for using it.
        VEK_POOL_UNPOISON(_chunks[i].address, _chunks[i].bytes);
        _source.giveBack(_chunks[i].address, _chunks[i].bytes);
    }
    _chunkCount = 0;
    // The old links point into returned memory; with lists and count cleared, the pool can be used
    // again.
    _free.fill(nullptr);
}

// The mutex is not recursive, so a thread already holding it must call allocate instead. The lock
// is also released when allocate throws.
void* SmallBlockPool::lockedAllocate(size_t bytes) {
    std::lock_guard<std::mutex> lock(_mutex);
    return allocate(bytes);
}

void SmallBlockPool::lockedRelease(void* block) noexcept {
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    release(block);
}

}  // namespace engine
