// Throughput of the path normaliser on the kinds of names scripts pass to
// the file API: plain relative names, names resolved against a script's
// folder (with "../" steps), Windows-style separators and scheme names.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/path.h"

namespace {

const std::vector<std::string>& typicalPaths() {
    static const std::vector<std::string> paths = {
        "images/ui/button_spin.png",
        "/system/init.lua",
        "games/fruits/scripts/../images/reel_strip.png",
        "games\\fruits\\sounds\\win_big.ogg",
        "games/fruits/scripts/./math/../paytable.lua",
        "rom://system/fonts/main.fnt",
        "/games//bonus///scripts/../../shared/anim/coins.json",
        "config.local.lua",
    };
    return paths;
}

void NormalizeIntoBuffer(benchmark::State& state) {
    const auto& paths = typicalPaths();
    char out[engine::path::kBufferSize];
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& p : paths) {
            engine::path::normalize(p.c_str(), out);
            benchmark::DoNotOptimize(out);
            bytes += p.size();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths.size()));
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(NormalizeIntoBuffer);

void NormalizeToString(benchmark::State& state) {
    const auto& paths = typicalPaths();
    for (auto _ : state) {
        for (const std::string& p : paths)
            benchmark::DoNotOptimize(engine::path::normalizeToString(p));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths.size()));
}
BENCHMARK(NormalizeToString);

// A name longer than the buffer takes the slow path through a heap copy.
void NormalizeOverlongName(benchmark::State& state) {
    std::string name;
    while (name.size() < 700)
        name += "folder/sub/../";
    name += "file.png";
    char out[engine::path::kBufferSize];
    for (auto _ : state) {
        engine::path::normalize(name.c_str(), out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(NormalizeOverlongName);

}  // namespace
