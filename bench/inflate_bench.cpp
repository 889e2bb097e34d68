// inflateBuffer throughput (uncompressed bytes per second) against zlib's own
// uncompress on the same stream, for text-like data of a few sizes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/inflate_buffer.h"

namespace {

// Repetitive Lua-like text is compressed once, outside the timing, and each decoder then unpacks
// the same stream into a buffer already as long as the plain data. Both rates count uncompressed
// bytes, so they compare directly.
std::vector<uint8_t> textLike(size_t size) {
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "local item_" + std::to_string(line) + " = { x = " + std::to_string(line * 37 % 1000) +
                ", name = \"entry\" }\n";
    text.resize(size);
    return {text.begin(), text.end()};
}

struct Sample {
    std::vector<uint8_t> plain;
    std::vector<uint8_t> stream;
};

Sample sample(size_t size) {
    Sample s{textLike(size), {}};
    // compress reads the room from length and writes the bytes used back to it, so the stream
    // starts at the worst-case size and is then cut.
    uLongf length = compressBound(uLong(size));
    s.stream.resize(length);
    compress(s.stream.data(), &length, s.plain.data(), uLong(size));
    s.stream.resize(length);
    return s;
}

void BM_InflateBuffer(benchmark::State& state) {
    const Sample s = sample(size_t(state.range(0)));
    std::vector<uint8_t> out(s.plain.size());
    for (auto _ : state) {
        base::inflateBuffer(s.stream.data(), int32_t(s.stream.size()), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ZlibUncompress(benchmark::State& state) {
    const Sample s = sample(size_t(state.range(0)));
    std::vector<uint8_t> out(s.plain.size());
    for (auto _ : state) {
        // uncompress overwrites length with the bytes written, so the capacity is set anew each
        // time.
        uLongf length = uLongf(out.size());
        if (uncompress(out.data(), &length, s.stream.data(), uLong(s.stream.size())) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_InflateBuffer)->Arg(4096)->Arg(1 << 16)->Arg(1 << 20);
BENCHMARK(BM_ZlibUncompress)->Arg(4096)->Arg(1 << 16)->Arg(1 << 20);
