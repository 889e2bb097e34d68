// MurmurHash3_x86_32 throughput (bytes per second) on buffers of a few sizes,
// against memcpy of the same buffer as the memory-bandwidth reference.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/murmur_hash.h"

namespace {

// Byte i holds (i * 131 + 7) mod 256: 7, 138, 13 and so on. As 131 is odd, every 256 consecutive
// bytes hold each value once, and each run gets the same data.
std::vector<uint8_t> buffer(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 131 + 7);
    return bytes;
}

void BM_MurmurHash3(benchmark::State& state) {
    const std::vector<uint8_t> data = buffer(size_t(state.range(0)));
    uint32_t hash = 0;
    for (auto _ : state) {
        // The last result goes back in as the seed, so each call depends on the one before and the
        // hashes cannot be computed once and reused.
        base::MurmurHash3_x86_32(data.data(), int(data.size()), hash, &hash);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t> data = buffer(size_t(state.range(0)));
    std::vector<uint8_t> copy(data.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), data.data(), data.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler assume the copied bytes are read, so the memcpy cannot be dropped as
        // a dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_MurmurHash3)->Arg(16)->Arg(256)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Memcpy)->Arg(16)->Arg(256)->Arg(4096)->Arg(1 << 20);
