/*
 * Drives a pool that hands out power-of-two blocks, each with an 8-byte header, from per-class
 * free lists fed by splitting larger blocks or new chunks. Most tests build a private pool over a
 * recording heap, so that they can compare block addresses with chunk offsets, count chunk
 * requests and make the heap refuse. The later tests use the process-wide instance through its
 * locked calls, from several threads and under the address sanitizer. Class c means a block of 2^c
 * bytes, header included.
 */
#include "engine/core/address_sanitizer.h"
#include "engine/core/small_block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::SmallBlockPool;

// A chunk source that records every request and can be told to refuse.
struct RecordingHeap {
    // The state is static because obtain and giveBack are static functions with no object to keep
    // it in, so it carries over from test to test until reset.
    static inline std::vector<size_t> requests;
    static inline std::vector<void*> chunks;
    static inline size_t givenBack = 0;
    static inline bool refuse = false;

    static void* obtain(size_t bytes) {
        // Recorded before the refusal check, so a refused request still shows up in requests,
        // though not in chunks.
        requests.push_back(bytes);
        if (refuse)
            return nullptr;
        // aligned_alloc wants a size that is a multiple of the alignment, which the pool's
        // power-of-two chunks of 16 KiB and up are.
        void* chunk = std::aligned_alloc(16, bytes);
        chunks.push_back(chunk);
        return chunk;
    }
    static void giveBack(void* chunk, size_t) {
        ++givenBack;
        std::free(chunk);
    }
    // Forgets the chunk pointers without freeing them: the chunks belong to the pool, which
    // returns them through giveBack.
    static void reset() {
        requests.clear();
        chunks.clear();
        givenBack = 0;
        refuse = false;
    }
};

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // When a test calls SetUp again, the assignment below destroys the previous pool after
        // this reset, so that pool's chunks are counted in givenBack.
        RecordingHeap::reset();
        // The chunk table makes a pool large; keep it off the stack.
        pool = std::make_unique<SmallBlockPool>(SmallBlockPool::ChunkSource{RecordingHeap::obtain, RecordingHeap::giveBack});
    }

    // The index counts granted chunks in order; at() throws if the pool has not obtained that
    // many.
    auto* chunk(size_t index) const { return static_cast<unsigned char*>(RecordingHeap::chunks.at(index)); }

    std::unique_ptr<SmallBlockPool> pool;
};

// The class is the smallest c with 2^c >= bytes + 8: 24 + 8 = 32 gives 5, while 25 + 8 = 33 gives
// 6. Zero bytes still need the header, hence class 3. The result 31, one past the largest class,
// stands for a request that is too large.
TEST(SmallBlockPoolClass, SmallestClassHoldingRequestAndHeader) {
    struct Case {
        size_t bytes;
        int sizeClass;
    };
    const Case cases[] = {
        {0, 3},  {1, 4},   {8, 4},   {9, 5},   {24, 5},  {25, 6},  {32, 6},  {56, 6},
        {57, 7}, {248, 8}, {249, 9}, {(size_t{1} << 20) - 8, 20}, {(size_t{1} << 20) - 7, 21},
        {SmallBlockPool::kMaxRequest, 30},
        {SmallBlockPool::kMaxRequest + 1, 31},
        // Far above the limit, where adding the header would wrap around.
        {SIZE_MAX, 31},
        {SIZE_MAX - 6, 31},
        {(size_t{1} << 32) + 1, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmallBlockPool::sizeClass(c.bytes), c.sizeClass) << "bytes " << c.bytes;
}

// One byte plus the header makes 9, so class 4. The 16 KiB chunk (class 14) is halved down to 16
// bytes; the lower half is split on each time and the upper half goes to its list, which leaves
// the free block of class c at offset 2^c.
TEST_F(PoolTest, FirstAllocationSplitsOneChunkAcrossEveryLowerClass) {
    void* first = pool->allocate(1);

    ASSERT_EQ(RecordingHeap::requests, std::vector<size_t>{16384});
    EXPECT_EQ(first, chunk(0) + 8);
    EXPECT_EQ(chunk(0)[0], 0);
    // The second header byte holds the block's class.
    EXPECT_EQ(chunk(0)[1], 4);
    EXPECT_EQ(SmallBlockPool::blockSize(first), 16u);
    const SmallBlockPool::Statistics stats = pool->statistics();
    for (int c = 0; c <= SmallBlockPool::kLargestClass; ++c)
        EXPECT_EQ(stats[c], (c >= 4 && c <= 13) ? 1u : 0u) << "class " << c;

    void* second = pool->allocate(1);
    // The free class-4 block lies at offset 16, and its payload 8 bytes further.
    EXPECT_EQ(second, chunk(0) + 24);
    EXPECT_EQ(RecordingHeap::requests.size(), 1u);
    EXPECT_EQ(pool->chunkCount(), 1u);
}

TEST_F(PoolTest, SplitOfAFreeLargerBlockServesTheNextClass) {
    pool->allocate(1);           // leaves one free block on each list 4..13
    // 100 + 8 = 108 rounds up to 128, and the first split left the free block of that size at
    // offset 128.
    void* block = pool->allocate(100);  // class 7: its list holds chunk + 128
    EXPECT_EQ(block, chunk(0) + 128 + 8);
    void* next = pool->allocate(200);  // class 8 from list 8
    EXPECT_EQ(next, chunk(0) + 256 + 8);
    // Class 14 has no free block and no larger one: a second chunk.
    pool->allocate(10000);
    EXPECT_EQ(RecordingHeap::requests, (std::vector<size_t>{16384, 16384}));
}

TEST_F(PoolTest, RefillSplitsTheSmallestLargerFreeBlock) {
    pool->allocate(1);
    pool->allocate(1);  // list 4 is empty now; list 5 holds chunk + 32
    // The 32-byte block at offset 32 is split: its lower half serves this call, its upper half at
    // offset 48 the next one. List 6 and those above it are not touched.
    EXPECT_EQ(pool->allocate(1), chunk(0) + 32 + 8);
    EXPECT_EQ(pool->allocate(1), chunk(0) + 48 + 8);
    const auto stats = pool->statistics();
    EXPECT_EQ(stats[4], 0u);
    EXPECT_EQ(stats[5], 0u);
    EXPECT_EQ(stats[6], 1u);
    EXPECT_EQ(RecordingHeap::requests.size(), 1u);
}

TEST_F(PoolTest, ReleasedBlockServesItsOwnClassOnly) {
    void* small = pool->allocate(8);
    pool->release(small);
    // 9 + 8 = 17 needs a 32-byte block, so the released 16-byte one cannot serve it.
    void* nine = pool->allocate(9);
    EXPECT_NE(nine, small);
    EXPECT_EQ(SmallBlockPool::blockSize(nine), 32u);
    // List 4 also holds the block at offset 16, yet the one just released comes back first.
    EXPECT_EQ(pool->allocate(1), small);
}

TEST_F(PoolTest, ReleaseOfNullIsIgnored) {
    pool->allocate(1);
    const auto before = pool->statistics();
    pool->release(nullptr);
    EXPECT_EQ(pool->statistics(), before);
}

TEST_F(PoolTest, ReleaseWithDamagedHeaderLeavesListsAlone) {
    auto* block = static_cast<unsigned char*>(pool->allocate(40));
    const auto before = pool->statistics();
    // The header starts 8 bytes before the payload, so index -7 is its second byte.
    block[-7] = 77;  // the class byte: no such list
    testing::internal::CaptureStdout();
    pool->release(block);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(pool->statistics(), before);
    EXPECT_NE(output.find("error: "), std::string::npos);
}

// The size is checked before the heap is asked, so a refused request costs no chunk and leaves no
// trace in the chunk table.
TEST_F(PoolTest, RequestAboveLimitThrowsWithoutAskingTheHeap) {
    EXPECT_THROW(pool->allocate(SmallBlockPool::kMaxRequest + 1), std::bad_alloc);
    EXPECT_THROW(pool->allocate(SIZE_MAX), std::bad_alloc);
    EXPECT_TRUE(RecordingHeap::requests.empty());
    EXPECT_EQ(pool->chunkCount(), 0u);
}

TEST_F(PoolTest, LargestRequestAsksForAOneGibChunk) {
    // The heap refuses, so no gibibyte is ever touched.
    RecordingHeap::refuse = true;
    EXPECT_THROW(pool->allocate(SmallBlockPool::kMaxRequest), std::bad_alloc);
    // kMaxRequest is 2^30 - 8, so with the header it fills a class-30 block exactly.
    EXPECT_EQ(RecordingHeap::requests, std::vector<size_t>{size_t{1} << 30});
}

TEST_F(PoolTest, RefusedChunkLeavesListsUnchanged) {
    pool->allocate(1);
    const auto before = pool->statistics();
    RecordingHeap::refuse = true;
    // 20000 + 8 needs class 15, above the free blocks left on lists 4 to 13, so the pool must ask
    // for a chunk. The refusal has to come before any list or the chunk table changes.
    EXPECT_THROW(pool->allocate(20000), std::bad_alloc);
    EXPECT_EQ(pool->statistics(), before);
    EXPECT_EQ(pool->chunkCount(), 1u);
}

TEST_F(PoolTest, ClassAboveChunkSizeTakesAWholeChunkOfItsOwn) {
    // The chunk is as large as the block, so no remainder is left over to put on the lists.
    void* block = pool->allocate(20000);  // class 15
    ASSERT_EQ(RecordingHeap::requests, std::vector<size_t>{32768});
    EXPECT_EQ(block, chunk(0) + 8);
    const auto stats = pool->statistics();
    for (int c = 0; c <= SmallBlockPool::kLargestClass; ++c)
        EXPECT_EQ(stats[c], 0u) << "class " << c;
}

TEST_F(PoolTest, ChunkTableLimitEndsGrowth) {
    // Class 14 requests take one whole 16 KiB chunk each.
    for (size_t i = 0; i < SmallBlockPool::kMaxChunks; ++i)
        pool->allocate(16000);
    EXPECT_EQ(pool->chunkCount(), SmallBlockPool::kMaxChunks);
    EXPECT_THROW(pool->allocate(16000), std::bad_alloc);
    // Even one byte fails here: each chunk went out whole, so no list has a block left to split.
    EXPECT_THROW(pool->allocate(1), std::bad_alloc);
    EXPECT_EQ(RecordingHeap::requests.size(), SmallBlockPool::kMaxChunks);
}

// 400 + 8 rounds up to 512, and 16384 / 512 = 32 blocks fill a chunk with no remainder. 600 + 8
// rounds up to 1024, class 10, which the freed 512-byte blocks cannot serve even though whole
// chunks are free.
TEST_F(PoolTest, AtTheTableLimitWhollyFreeChunksServeAnotherClass) {
    // Every chunk split into class-9 blocks, 32 to a chunk, taken one chunk
    // after the other; then all are freed but the first block.
    constexpr size_t kPerChunk = 32;
    std::vector<void*> blocks;
    for (size_t i = 0; i < SmallBlockPool::kMaxChunks * kPerChunk; ++i)
        blocks.push_back(pool->allocate(400));
    ASSERT_EQ(pool->chunkCount(), SmallBlockPool::kMaxChunks);
    // With every block still in use no chunk can be given back, so the table limit holds.
    EXPECT_THROW(pool->allocate(600), engine::PoolExhausted);
    for (size_t i = 1; i < blocks.size(); ++i)
        pool->release(blocks[i]);
    // Written after the neighbouring blocks are released, so that the check of the last byte shows
    // the live block surviving the return of the other chunks.
    std::memset(blocks[0], 0x5A, 400);

    // A class-10 request: the wholly free chunks go back, the first stays
    // with its free blocks, and a new chunk serves the request.
    void* bigger = pool->allocate(600);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(RecordingHeap::givenBack, SmallBlockPool::kMaxChunks - 1);
    // The two are the first chunk, held by its one live block, and the new one.
    EXPECT_EQ(pool->chunkCount(), 2u);
    EXPECT_EQ(pool->statistics()[9], kPerChunk - 1);
    EXPECT_EQ(static_cast<unsigned char*>(blocks[0])[399], 0x5A);
    // The freed room is used again for the old class too.
    for (size_t i = 0; i < 1000; ++i)
        pool->allocate(400);
}

TEST_F(PoolTest, EachExhaustionSaysWhichBoundItMet) {
    // A script sees the text as its error: each names the bound, never the
    // library's bare "std::bad_alloc".
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing; the heap
        // they act on is static.
        void (*reach)(SmallBlockPool& pool);
        const char* text;
    };
    const Case cases[] = {
        {"a request above the largest block",
         [](SmallBlockPool& p) { p.allocate(SmallBlockPool::kMaxRequest + 1); },
         "engine objects: 1073741817 bytes are more than the largest block of 1073741816"},
        {"the heap refusing a chunk",
         [](SmallBlockPool& p) {
             RecordingHeap::refuse = true;
             p.allocate(20000);
         },
         "engine objects: out of memory (a chunk of 32768 bytes was refused)"},
        {"a full chunk table",
         [](SmallBlockPool& p) {
             // The bound is inclusive: the first kMaxChunks requests fill the table and one more
             // meets the limit.
             for (size_t i = 0; i <= SmallBlockPool::kMaxChunks; ++i)
                 p.allocate(16000);
         },
         "engine objects: the limit of 10240 storage chunks is reached"},
    };
    for (const Case& c : cases) {
        // Called by hand to give each case an empty pool and to clear the refusal that an earlier
        // case switched on.
        SetUp();
        // This text stays if no exception comes, so the comparison below then fails with a clear
        // message.
        std::string text = "nothing thrown";
        try {
            c.reach(*pool);
        } catch (const engine::PoolExhausted& error) {
            text = error.what();
        }
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST_F(PoolTest, ReallocateKeepsBlockWithinItsClass) {
    void* block = pool->allocate(20);  // class 5: payload up to 24 bytes
    // 24 + 8 fills the 32-byte block exactly, and 17 + 8 = 25 is still too much for 16, so both
    // sizes stay in class 5.
    EXPECT_EQ(pool->reallocate(block, 24), block);
    EXPECT_EQ(pool->reallocate(block, 17), block);
}

TEST_F(PoolTest, ReallocateMovesPayloadToTheNewClass) {
    struct Case {
        size_t from;
        size_t to;
        size_t kept;
    };
    // Growing keeps the whole old capacity; shrinking keeps the new size.
    const Case cases[] = {{20, 100, 24}, {100, 10, 10}, {1, 5000, 8}};
    // A request for 20 has 32 - 8 = 24 usable bytes, all kept when it grows to 100. A request for
    // 1 has 16 - 8 = 8. Shrinking 100 to 10 promises only the first 10.
    for (const Case& c : cases) {
        auto* block = static_cast<unsigned char*>(pool->allocate(c.from));
        const size_t capacity = SmallBlockPool::blockSize(block) - 8;
        for (size_t i = 0; i < capacity; ++i)
            block[i] = static_cast<unsigned char>(i * 7 + 1);
        const int oldClass = SmallBlockPool::sizeClass(c.from);
        // Taken before the move. In each case the target list already has a free block, so no
        // split touches the old class and its count rises by the released block alone.
        const size_t freeBefore = pool->statistics()[oldClass];

        auto* moved = static_cast<unsigned char*>(pool->reallocate(block, c.to));

        EXPECT_NE(moved, block);
        EXPECT_EQ(SmallBlockPool::blockSize(moved), size_t{1} << SmallBlockPool::sizeClass(c.to));
        for (size_t i = 0; i < c.kept; ++i)
            ASSERT_EQ(moved[i], static_cast<unsigned char>(i * 7 + 1)) << "from " << c.from << " byte " << i;
        EXPECT_EQ(pool->statistics()[oldClass], freeBefore + 1) << "old block released";
    }
}

TEST_F(PoolTest, ReallocateOfNullAllocates) {
    // 30 + 8 = 38 rounds up to a block of 64.
    void* block = pool->reallocate(nullptr, 30);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(SmallBlockPool::blockSize(block), 64u);
}

TEST_F(PoolTest, FailedReallocateKeepsTheOldBlock) {
    auto* block = static_cast<unsigned char*>(pool->allocate(10));
    std::memset(block, 0x5A, 10);
    // The new block must be obtained before the old one is released; otherwise a failure here
    // would lose the caller's data.
    EXPECT_THROW(pool->reallocate(block, SmallBlockPool::kMaxRequest + 1), std::bad_alloc);
    EXPECT_EQ(block[9], 0x5A);
    EXPECT_EQ(SmallBlockPool::blockSize(block), 32u);
}

TEST_F(PoolTest, ReleaseAllReturnsEveryChunkAndEmptiesLists) {
    pool->allocate(1);
    pool->allocate(20000);
    // 16000 + 8 needs class 14, but the first chunk left nothing above class 13 and the second
    // went out whole, so this takes a third chunk.
    pool->allocate(16000);
    ASSERT_EQ(pool->chunkCount(), 3u);
    pool->releaseAll();
    EXPECT_EQ(RecordingHeap::givenBack, 3u);
    EXPECT_EQ(pool->chunkCount(), 0u);
    EXPECT_EQ(pool->statistics(), SmallBlockPool::Statistics{});
    // The pool starts over with a fresh chunk.
    pool->allocate(1);
    // Three requests came before releaseAll and one after it: the returned chunks are not kept for
    // reuse.
    EXPECT_EQ(RecordingHeap::requests.size(), 4u);
}

TEST_F(PoolTest, DestructionReturnsEveryChunk) {
    pool->allocate(1);
    pool->allocate(20000);
    pool.reset();
    EXPECT_EQ(RecordingHeap::givenBack, 2u);
}

TEST(SmallBlockPoolProcess, LockedOperationsFromSeveralThreadsKeepBlocksApart) {
    SmallBlockPool& pool = SmallBlockPool::instance();
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    constexpr int kBlocks = 64;
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the counts are read after the joins, so plain
    // ints will do.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&pool, &failures, t] {
            std::vector<std::pair<unsigned char*, size_t>> blocks;
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kBlocks; ++i) {
                    // Sizes run from 0 to 299 and shift with the round, so blocks released in one
                    // round are handed out again for other sizes and threads.
                    const size_t bytes = static_cast<size_t>((i * 37 + round) % 300);
                    auto* block = static_cast<unsigned char*>(pool.lockedAllocate(bytes));
                    // The fill value t + 1 differs for each thread, so a block handed to two
                    // threads at once would show a foreign byte in the check below.
                    std::memset(block, t + 1, bytes);
                    blocks.emplace_back(block, bytes);
                }
                for (auto& [block, bytes] : blocks) {
                    for (size_t i = 0; i < bytes; ++i)
                        if (block[i] != t + 1)
                            ++failures[t];
                    pool.lockedRelease(block);
                }
                blocks.clear();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t << " saw another thread's bytes";
}

#if VEK_ADDRESS_SANITIZER
// The released block stays inside a chunk the pool still owns, so the heap's own checks would not
// notice the write; the pool has to poison the block itself. The pointer is volatile so that the
// compiler cannot drop a write whose result nobody reads.
TEST(SmallBlockPoolDeathTest, UseOfReleasedBlockIsCaughtBySanitizer) {
    // The statement runs in a child process, and its error output must match the given text.
    EXPECT_DEATH(
        {
            auto* block = static_cast<volatile unsigned char*>(SmallBlockPool::instance().lockedAllocate(40));
            SmallBlockPool::instance().lockedRelease(const_cast<unsigned char*>(block));
            block[20] = 1;
        },
        "use-after-poison");
}
#endif

}  // namespace
