// What a large download costs the terminal: a staged update of 100 MiB
// (the peak growth of the resident memory, which the program written as it
// arrives keeps far below the file's size) and a remote configuration of
// 100 MiB (cut off at its bound: the longest frame while it arrives, and the
// peak growth). The peer is the tests' loopback file peer, in this process.
// In a sanitizer build the allocator's quarantine keeps freed blocks
// resident: run with ASAN_OPTIONS=quarantine_size_mb=1 to see the
// program's own figure.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "base/params_settings.h"
#include "base/vek_params.h"
#include "engine/http/http_request_task.h"
#include "net/remote_config/remote_config.h"
#include "net/update/app_updater.h"
#include "script/crypto.h"
#include "tests/net/update/file_peer.h"
#include "tests/net/update/update_keys.h"
#include "tests/support/http/main_thread_pump.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMiB = size_t{1} << 20;
constexpr size_t kDownloadBytes = 100 * kMiB;

// A kB figure of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.c_str() + field.size() + 1);
    return 0;
}

// Starts a new peak of the resident memory at what is resident now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

fs::path makeTemp() {
    std::string pattern = (fs::temp_directory_path() / "quva-update-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

struct Setting {
    http_test::MainThreadPump pump;
    Setting() { engine::HttpRequestTask::init(); }
    ~Setting() { engine::HttpRequestTask::release(); }
};

void BM_StagedUpdateOf100MiB(benchmark::State& state) {
    Setting setting;
    update_test::UpdateKeys keys;
    update_test::FilePeer peer;
    std::string block(kMiB, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 31 % 253);
    crypto::Sha256Stream digest;
    for (size_t at = 0; at < kDownloadBytes; at += block.size())
        digest.add(block);
    const std::string sum = digest.finish(true).value_or("");
    peer.answer("/app/ver.html", update_test::whole("139"));
    peer.answer("/app/sign.html",
                update_test::whole(update_test::signedList(keys, "prog", "", 139, [&](vek::SignInfo& info) {
                    info.size = static_cast<int32_t>(kDownloadBytes);
                    info.digest = sum;
                })));
    peer.answer("/app/prog.1", update_test::whole(block, kDownloadBytes));
    const fs::path staging = makeTemp();
    vek::AppUpdater::Settings settings;
    settings.remoteFolder = peer.url("/app/");
    settings.stagingFolder = staging.string();
    settings.publicKey = keys.publicDer();
    double growth = 0;
    bool staged = true;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(staging);
        fs::create_directories(staging);
        vek::AppUpdater updater(settings);
        resetPeak();
        const long before = statusKb("VmRSS");
        state.ResumeTiming();
        updater.checkForUpdate();
        state.PauseTiming();
        growth = std::max(growth, static_cast<double>(statusKb("VmHWM") - before) / 1024.0);
        staged = staged && updater.updateReady();
        state.ResumeTiming();
    }
    state.counters["peak_growth_MiB"] = growth;
    state.counters["staged"] = staged ? 1 : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
    fs::remove_all(staging);
}
BENCHMARK(BM_StagedUpdateOf100MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RemoteConfigurationOf100MiB(benchmark::State& state) {
    Setting setting;
    update_test::FilePeer peer;
    peer.answer("/a/config/config_1.cfg", update_test::whole(std::string(kMiB, '7'), kDownloadBytes));
    const fs::path cache = makeTemp();
    base::ParamsSettings s = base::ParamsSettings::builtIn();
    s.locationName = "loc";
    s.defaultLocation = "";
    double longestFrameMs = 0;
    double growth = 0;
    for (auto _ : state) {
        auto params = std::make_shared<base::VekParams>(s);
        params->runChunk("loc = '" + peer.url("/a/") + "'");
        vek::RemoteConfig::Settings settings;
        settings.cacheFolder = cache.string();
        vek::RemoteConfig config(settings, params);
        resetPeak();
        const long before = statusKb("VmRSS");
        config.tryFetch();
        while (config.busy()) {
            const auto start = std::chrono::steady_clock::now();
            setting.pump.frame();
            config.frameUpdate();
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longestFrameMs = std::max(longestFrameMs, took.count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        growth = std::max(growth, static_cast<double>(statusKb("VmHWM") - before) / 1024.0);
    }
    state.counters["longest_frame_ms"] = longestFrameMs;
    state.counters["peak_growth_MiB"] = growth;
    fs::remove_all(cache);
}
BENCHMARK(BM_RemoteConfigurationOf100MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
