// The longest frame while a bundle sound of 1 s, 1 min and 10 min arrives
// and plays: the loader's delivery (which makes the sound and hands its
// file to the decode thread) and the sound system's per-frame step, paced
// at 60 frames a second as the host paces them, from the request until the
// whole sound is decoded. Counters: longest_frame_ms (worst of the runs),
// frames and decode_ms (request to the last sample, means of the runs).
// Beside them, the frame that the delivery made when the main thread
// decoded the whole file (what it did before the decode thread).
// BM_MemoryWhileASoundPlays gives, in the same run, what a sound costs in
// resident memory from before its request to the most while it plays
// (about 3 s of paced frames): resident_growth_mb, and samples_mb, what its
// samples take (the whole decode's buffer, or a streamed play's ring).
// Against the 1-second sound, a 30-minute one streamed (as music is played,
// oxy.ResSound(path, true)) and a 10-minute one decoded whole.
// The files are made by the benchmark, once, with sox and oggenc: a sweep
// on the left and pink noise on the right, so that they code like music.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_bundle_folder.h"
#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/vek_res_sound.h"
#include "engine/res/resources.h"
#include "engine/sound/channel_sdl.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_system_sdl.h"
#include "engine/sound/streamed_file_sound_sdl.h"
#include "tests/support/sound/sound_test_support.h"
#include "tools/bundle_writer/bundle_writer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kFrame = std::chrono::microseconds(16667);
const int kSeconds[] = {1, 60, 600, 1800};

std::string itemName(int seconds) { return "sound" + std::to_string(seconds) + ".ogg"; }

// The published bundle of the three sounds in a scratch folder, the sound
// system on SDL's dummy driver (the callback runs, the output goes
// nowhere), made once.
class ArrivalScene {
public:
    static ArrivalScene& instance() {
        static ArrivalScene scene;
        return scene;
    }
    bool ok() const { return _ok; }
    const std::vector<uint8_t>& plainBundle() const { return _plain; }
    const std::vector<uint8_t>& file(int seconds) { return _files[seconds]; }
    engine::SoundSystemSDL& system() { return *_system; }

private:
    ArrivalScene() {
        _folder = bench_support::enterBundleFolder("vek-sound-arrival");
        if (_folder.empty() || !sound_test::haveTool("sox") || !sound_test::haveTool("oggenc"))
            return;
        for (const int seconds : kSeconds) {
            const std::string wav = (_folder / "made.wav").string();
            const std::string ogg = (_folder / "made.ogg").string();
            if (!sound_test::run("sox -q -r 44100 -n -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
                                 " sine 200-4000 pinknoise gain -6 && oggenc -Q -o '" + ogg + "' '" + wav + "'"))
                return;
            _files[seconds] = sound_test::readFile(ogg);
            fs::remove(wav);
            fs::remove(ogg);
            bundle_writer::BundleItem item{.name = itemName(seconds), .nameHash = uint64_t(0x50D0 + seconds),
                                           .content = std::string(_files[seconds].begin(), _files[seconds].end()),
                                           .block = 2, .kind = bundle::kResKindSound, .names = {}};
            item.duration = uint32_t(seconds) * 1000;
            _bundle.items.push_back(std::move(item));
        }
        _bundle.writeFiles(_folder.string(), "00000000000050d0", 0x50d0);
        _plain = _bundle.plain();
        bundle::ResCollector::instance().setFlatCache();
        _audio = std::make_unique<sound_test::AudioDriver>("dummy");
        _system = std::make_unique<engine::SoundSystemSDL>();
        _ok = _audio->ok() && sound_test::startSoundSystem(*_system);
    }
    ~ArrivalScene() {
        bundle::ResAsyncLoader::releaseAll();
        bundle::ResCollector::instance().release();
        if (_system)
            _system->release();
        engine::SoundSystem::instance = nullptr;
        _system.reset();
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    bool _ok = false;
    fs::path _folder;
    bundle_writer::BundleFile _bundle;
    std::vector<uint8_t> _plain;
    std::map<int, std::vector<uint8_t>> _files;
    std::unique_ptr<sound_test::AudioDriver> _audio;
    std::unique_ptr<engine::SoundSystemSDL> _system;
};

struct Arrival {
    double longestMs = 0;
    double decodeMs = 0;
    int frames = 0;
};

// One arrival from a fresh bundle: the sound requested, played on a channel
// in the frame its delivery makes it, and paced frames until it is decoded.
Arrival arrive(int seconds) {
    ArrivalScene& scene = ArrivalScene::instance();
    auto compiled = std::make_shared<bundle::CompiledScripts>();
    compiled->read(scene.plainBundle());
    bundle::ResCollector::instance().setBundle(compiled);
    engine::spResources collection(new engine::Resources());
    const Clock::time_point requested = Clock::now();
    engine::intrusive_ptr<engine::ResSound> resource =
        bundle::VekResSound::obtain(*collection, "sound" + std::to_string(seconds) + ".", false);
    bundle::ResAsyncLoader::start([] {});
    std::shared_ptr<engine::Channel> channel;
    Arrival arrival;
    Clock::time_point next = Clock::now();
    for (;;) {
        std::this_thread::sleep_until(next);
        const Clock::time_point begin = Clock::now();
        bundle::ResAsyncLoader::pump();
        auto* sound = dynamic_cast<engine::SoundSDL*>(resource->getSound());
        if (sound && !channel && (channel = scene.system().getFreeChannel())) {
            engine::ChannelPlayDesc desc;
            desc.sound = sound;
            desc.volume = 0.5f;
            channel->play(desc);
        }
        scene.system().update();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        arrival.longestMs = std::max(arrival.longestMs, ms);
        ++arrival.frames;
        if (sound && sound->isDecoded()) {
            arrival.decodeMs = std::chrono::duration<double, std::milli>(Clock::now() - requested).count();
            break;
        }
        next = std::max(next + kFrame, begin);
    }
    if (channel)
        channel->stop();
    resource = nullptr;
    collection = nullptr;
    bundle::ResAsyncLoader::reset();
    return arrival;
}

void BM_LongestFrameWhileASoundArrives(benchmark::State& state) {
    if (!ArrivalScene::instance().ok()) {
        state.SkipWithError("no sox, oggenc or SDL audio");
        return;
    }
    const int seconds = int(state.range(0));
    double longest = 0;
    double decodeMs = 0;
    long frames = 0;
    for (auto _ : state) {
        const Arrival arrival = arrive(seconds);
        longest = std::max(longest, arrival.longestMs);
        decodeMs += arrival.decodeMs;
        frames += arrival.frames;
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["decode_ms"] = benchmark::Counter(decodeMs, benchmark::Counter::kAvgIterations);
    state.counters["frames"] = benchmark::Counter(double(frames), benchmark::Counter::kAvgIterations);
    state.counters["file_kb"] = double(ArrivalScene::instance().file(seconds).size()) / 1024.0;
}
BENCHMARK(BM_LongestFrameWhileASoundArrives)
    ->ArgName("seconds")
    ->Arg(1)
    ->Arg(60)
    ->Arg(600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_FrameDecodingOnTheMainThread(benchmark::State& state) {
    if (!ArrivalScene::instance().ok()) {
        state.SkipWithError("no sox, oggenc or SDL audio");
        return;
    }
    const std::vector<uint8_t>& file = ArrivalScene::instance().file(int(state.range(0)));
    double longest = 0;
    for (auto _ : state) {
        engine::SoundSDL sound;
        const Clock::time_point begin = Clock::now();
        sound.initFromBytes(file);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    }
    state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_FrameDecodingOnTheMainThread)
    ->ArgName("seconds")
    ->Arg(1)
    ->Arg(60)
    ->Arg(600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The process's resident memory in MB, from /proc.
double residentMb() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Cost {
    double residentGrowthMb = 0;
    double samplesMb = 0;
    double longestMs = 0;
};

// One sound from a fresh bundle, requested, played as soon as it can be,
// and paced for about 3 s of frames while it plays.
Cost playFor3s(int seconds, bool streaming) {
    ArrivalScene& scene = ArrivalScene::instance();
    auto compiled = std::make_shared<bundle::CompiledScripts>();
    compiled->read(scene.plainBundle());
    bundle::ResCollector::instance().setBundle(compiled);
    engine::spResources collection(new engine::Resources());
    Cost cost;
    const double before = residentMb();
    engine::intrusive_ptr<engine::ResSound> resource =
        bundle::VekResSound::obtain(*collection, "sound" + std::to_string(seconds) + ".", streaming);
    bundle::ResAsyncLoader::start([] {});
    std::shared_ptr<engine::Channel> channel;
    Clock::time_point next = Clock::now();
    int playedFrames = 0;
    double most = before;
    while (playedFrames < 180) {
        std::this_thread::sleep_until(next);
        const Clock::time_point begin = Clock::now();
        bundle::ResAsyncLoader::pump();
        engine::Sound* sound = resource->getSound();
        if (sound && !channel && (channel = scene.system().getFreeChannel())) {
            engine::ChannelPlayDesc desc;
            desc.sound = sound;
            desc.volume = 0.5f;
            channel->play(desc);
        }
        scene.system().update();
        cost.longestMs = std::max(cost.longestMs, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        if (channel) {
            ++playedFrames;
            most = std::max(most, residentMb());
        }
        next = std::max(next + kFrame, begin);
    }
    if (auto* streamed = dynamic_cast<engine::StreamedFileSoundSDL*>(resource->getSound()))
        cost.samplesMb = double(streamed->ringBytes()) / (1024.0 * 1024.0);
    else if (auto* whole = dynamic_cast<engine::SoundSDL*>(resource->getSound()))
        cost.samplesMb = double(whole->samples().totalBytes()) / (1024.0 * 1024.0);
    cost.residentGrowthMb = most - before;
    if (channel)
        channel->stop();
    resource = nullptr;
    collection = nullptr;
    bundle::ResAsyncLoader::reset();
    return cost;
}

void BM_MemoryWhileASoundPlays(benchmark::State& state) {
    if (!ArrivalScene::instance().ok()) {
        state.SkipWithError("no sox, oggenc or SDL audio");
        return;
    }
    const int seconds = int(state.range(0));
    const bool streaming = state.range(1) != 0;
    Cost most;
    for (auto _ : state) {
        const Cost cost = playFor3s(seconds, streaming);
        most.residentGrowthMb = std::max(most.residentGrowthMb, cost.residentGrowthMb);
        most.samplesMb = std::max(most.samplesMb, cost.samplesMb);
        most.longestMs = std::max(most.longestMs, cost.longestMs);
    }
    state.counters["resident_growth_mb"] = most.residentGrowthMb;
    state.counters["samples_mb"] = most.samplesMb;
    state.counters["longest_frame_ms"] = most.longestMs;
    state.counters["file_kb"] = double(ArrivalScene::instance().file(seconds).size()) / 1024.0;
}
BENCHMARK(BM_MemoryWhileASoundPlays)
    ->ArgNames({"seconds", "streamed"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({1800, 1})
    ->Args({600, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
