// Small-block pool against the general heap, for the allocation pattern of
// engine objects: bursts of small blocks of mixed sizes, released in turn.
// Run with 1 and 4 threads: the pool serialises on its one lock, the heap
// keeps per-thread caches.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

#include "engine/core/small_block_pool.h"

namespace {

constexpr int kBurst = 64;

// Sizes of typical engine objects and their name strings.
constexpr std::array<size_t, 8> kSizes = {24, 32, 48, 72, 96, 120, 160, 240};

void BM_PoolAllocateRelease(benchmark::State& state) {
    engine::SmallBlockPool& pool = engine::SmallBlockPool::instance();
    std::array<void*, kBurst> blocks{};
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            blocks[i] = pool.lockedAllocate(kSizes[i % kSizes.size()]);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBurst; ++i)
            pool.lockedRelease(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

void BM_MallocFree(benchmark::State& state) {
    std::array<void*, kBurst> blocks{};
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i)
            blocks[i] = std::malloc(kSizes[i % kSizes.size()]);
        benchmark::DoNotOptimize(blocks.data());
        for (int i = 0; i < kBurst; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

}  // namespace

BENCHMARK(BM_PoolAllocateRelease)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_MallocFree)->Threads(1)->Threads(4)->UseRealTime();
