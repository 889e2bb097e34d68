#pragma once
// Power-of-two block allocator behind every engine object and object name.
// Blocks are carved out of large chunks taken from the system heap and kept on
// one free list per size class after release, so the many small engine objects
// never reach the general heap one by one. The chunk table bounds the pool;
// at that bound the chunks whose blocks are all free go back to the heap,
// so that blocks freed in one size class can serve another.
//
// Block layout: an 8-byte header (byte 0 is 0, byte 1 the size class) and the
// payload; callers get the payload address. A free block keeps the address of
// the next free block of its list in its first 8 bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

namespace engine {

// What the pool throws when it cannot serve a request: still a
// std::bad_alloc for the callers that catch one, with a text that says
// which bound was met.
class PoolExhausted : public std::bad_alloc {
public:
    // The text is formatted as by printf.
    explicit PoolExhausted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return _text; }

private:
    char _text[120];
};

class SmallBlockPool {
public:
    static constexpr int kListCount = 32;        // list heads, index = size class
    static constexpr int kSmallestClass = 3;     // a 0-byte request: the header alone
    static constexpr int kLargestClass = 30;     // classes 0..30 can be filled
    static constexpr int kSmallestChunkClass = 14;  // chunks are at least 16 KiB
    static constexpr size_t kMaxChunks = 10240;
    static constexpr size_t kHeaderSize = 8;
    // The largest request: a class-30 block minus its header.
    static constexpr size_t kMaxRequest = (size_t{1} << kLargestClass) - kHeaderSize;

    // Where chunks come from and go back to. The process pool uses malloc and
    // free; another source lets a pool be watched or starved.
    struct ChunkSource {
        void* (*obtain)(size_t bytes);
        void (*giveBack)(void* chunk, size_t bytes);
    };

    using Statistics = std::array<size_t, kLargestClass + 1>;

    SmallBlockPool();
    explicit SmallBlockPool(ChunkSource source);
    // Returns every chunk; blocks still handed out become invalid.
    ~SmallBlockPool();
    SmallBlockPool(const SmallBlockPool&) = delete;
    SmallBlockPool& operator=(const SmallBlockPool&) = delete;

    // The pool of engine objects and names. It is never destroyed, so that
    // objects that outlive static destruction can still be released.
    static SmallBlockPool& instance();

    // The size class of a request: the smallest c with 2^c >= bytes + 8.
    // Requests above kMaxRequest answer kLargestClass + 1.
    static int sizeClass(size_t bytes);

    // The operations below expect the caller to hold mutex().

    // Throws PoolExhausted when the request is above kMaxRequest, the chunk
    // table is full and no chunk in it is wholly free ("engine objects: the
    // limit of 10240 storage chunks is reached") or the chunk source
    // refuses; the free lists then hold what they held (less the blocks of
    // wholly free chunks, which went back to the source).
    void* allocate(size_t bytes);
    // A null block is ignored; a block whose header is damaged is reported
    // and left alone rather than put on a list it does not belong to.
    void release(void* block) noexcept;
    // Keeps the block when the new size is of the same class; otherwise moves
    // the payload into a block of the new class. A null block is a plain
    // allocation; on failure the old block is left untouched.
    void* reallocate(void* block, size_t bytes);
    // 2^class of the block, header included (0 for a null block).
    static size_t blockSize(const void* block);
    // The number of free blocks on each of the lists 0..30.
    Statistics statistics() const;
    size_t chunkCount() const { return _chunkCount; }
    // Returns every chunk to its source and empties all lists.
    void releaseAll();

    std::mutex& mutex() { return _mutex; }

    // The same operations holding the pool's lock for their duration.
    void* lockedAllocate(size_t bytes);
    void lockedRelease(void* block) noexcept;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Chunk {
        void* address;
        size_t bytes;
    };

    // Puts at least one block on the class's list, else throws PoolExhausted.
    void refill(int sizeClass);
    // With the chunk table full: gives every chunk whose blocks are all free
    // back to the source, so that a class none of them was split for can
    // have a chunk again. Returns how many went back. Runs only at the
    // table's limit, where it walks every free block once.
    size_t reclaimFreeChunks();
    // Splits a block of class `from` into one block of every class from-1 down
    // to `to` plus the block itself, which ends on list `to` as its head.
    void split(unsigned char* block, int from, int to);
    void pushFree(unsigned char* block, int sizeClass);

    std::array<FreeBlock*, kListCount> _free{};
    std::array<Chunk, kMaxChunks> _chunks{};
    size_t _chunkCount = 0;
    ChunkSource _source;
    std::mutex _mutex;
};

}  // namespace engine
