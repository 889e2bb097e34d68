// The loader's delivery on the main thread: the worst frame while 500
// fetched items (4 KiB each, handed to their content records) are
// handed to their consumers, one pump per frame. Goal: no frame much above
// the 50 ms delivery budget, whatever the backlog.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/cached_item_builder.h"
#include "base/murmur_hash.h"
#include "base/vek_params.h"
#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "engine/fs/file.h"

namespace {

// The bundle's declared item count, the records written, the wait for finished fetches and the
// items processed all use this constant, so they agree when it changes.
constexpr int kItems = 500;
constexpr size_t kItemBytes = 4096;

// Collects the bundle's bytes with the low byte first: u32(0x5000) appends 00 50 00 00. The comma
// operator runs its left side first, which fixes that order.
struct Writer {
    std::vector<uint8_t> bytes;
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) { u8(uint8_t(v)), u8(uint8_t(v >> 8)); }
    void u32(uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); }
    void u64(uint64_t v) { u32(uint32_t(v)), u32(uint32_t(v >> 32)); }
    // Writes a 16-bit length, then the characters with no terminator, so "main" takes six bytes.
    // The length field holds at most 65535.
    void str(const std::string& s) {
        u16(uint16_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
};

// A scratch folder with 500 item files and the bundle that lists them.
struct Scene {
    Scene() {
        char pattern[] = "/tmp/vek-loader-bench-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/work/bundles");
        std::filesystem::create_directories(root + "/data-ram/data");
        old = std::filesystem::current_path();
        // The working folder changes before the relative location "local:bundles" is set, and the
        // item files are written to work/bundles below.
        std::filesystem::current_path(root + "/work");
        engine::file::init(nullptr, nullptr);
        base::ParamsSettings s = base::ParamsSettings::builtIn();
        s.locationName = "b_location";
        s.localPrefix = "local:";
        auto store = std::make_shared<base::VekParams>(s);
        store->setString("b_location", "local:bundles");
        base::VekParams::setCurrent(store);

        Writer w;
        // The item count goes out ahead of the records, so the loop below has to append exactly
        // kItems of them.
        w.u16(1), w.str("main"), w.u32(0), w.u32(kItems);
        for (int i = 0; i < kItems; ++i) {
            const std::string name = "item" + std::to_string(i);
            // Hashes run from 0x5000 to 0x51f3, one per item. They also name the files, so two
            // items never share one even where their content repeats, as for items 0 and 256.
            const uint64_t hash = 0x5000 + uint64_t(i);
            const std::vector<uint8_t> content(kItemBytes, uint8_t(i));
            // The last argument alternates between items, so the record below takes its size from
            // the built file and not from kItemBytes.
            const std::vector<uint8_t> file = base::buildCachedItem(content, hash, i % 2 == 0);
            char hex[32];
            // Sixteen hex digits and a suffix: item 0 becomes 0000000000005000.1, which fits the
            // buffer with its terminator.
            std::snprintf(hex, sizeof hex, "%016llx.1", static_cast<unsigned long long>(hash));
            std::ofstream(root + "/work/bundles/" + hex, std::ios::binary)
                .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            uint32_t key = 0;
            // The record carries this 32-bit hash of the name, with seed 0, and not the name
            // itself.
            base::MurmurHash3_x86_32(name.data(), int(name.size()), 0, &key);
            w.u32(key), w.u16(0), w.u64(hash), w.u32(uint32_t(file.size())), w.u8(1), w.u8(6), w.u16(0);
        }
        w.str("");
        bundle = w.bytes;
        bundle::ResCollector::instance().setFlatCache();
    }
    // The old working folder is restored before the scratch tree is removed, so the process is not
    // left standing in a deleted folder.
    ~Scene() {
        bundle::ResCollector::instance().release();
        base::VekParams::setCurrent(nullptr);
        engine::file::free();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(root);
    }
    std::string root;
    std::filesystem::path old;
    std::vector<uint8_t> bundle;
};

void BM_LoaderWorstDeliveryFrame(benchmark::State& state) {
    Scene scene;
    double worst = 0;
    long frames = 0;
    for (auto _ : state) {
        // Resetting the collector, reading the bundle and waiting for the fetches stay outside the
        // timing; only the pump loop is timed.
        state.PauseTiming();
        bundle::ResCollector::instance().release();
        vek::RunState::instance().clear();
        auto compiled = std::make_shared<bundle::CompiledScripts>();
        compiled->read(scene.bundle);
        bundle::ResCollector::instance().setBundle(compiled);
        bundle::ResAsyncLoader::start([] {});
        // Everything fetched first, so that the frames measure delivery alone.
        while (bundle::ResCollector::instance().loader->finishedCount() < size_t(kItems))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.ResumeTiming();
        // Each pump counts as one frame, with no sleep between them. The loop ends once the loader
        // reports block -1 loaded.
        while (!bundle::ResAsyncLoader::isBlockLoaded(-1)) {
            const auto begin = std::chrono::steady_clock::now();
            bundle::ResAsyncLoader::pump();
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            worst = std::max(worst, ms);
            ++frames;
        }
    }
    // The maximum spans all iterations, while the frame count below is divided by their number.
    state.counters["worst_frame_ms"] = worst;
    state.counters["frames_per_run"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kItems);
}
// The count is fixed because the library would otherwise choose it from the timed part alone,
// repeating the untimed fetch of 500 items each time.
BENCHMARK(BM_LoaderWorstDeliveryFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
