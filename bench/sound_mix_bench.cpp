// The audio callback's worst time with all 16 channels busy (its budget is
// one 1,024-frame period at 44.1 kHz, 23.2 ms; the goal is under 1 ms), and
// the cost of decoding a file in ms per second of audio, against the
// reference decoder (oggdec, on libvorbis; its figure includes starting the
// process). Test sounds are made with sox and oggenc, as for the sound tests.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/channel_sdl.h"
#include "engine/sound/sound_sdl.h"
#include "engine/sound/sound_system_sdl.h"
#include "engine/sound/vorbis_decoding.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using sound_test::deviceFormat;
using sound_test::readFile;
using sound_test::TempDir;

// A sine at 440 Hz, 6 dB below full scale.
std::string makeOgg(const TempDir& dir, const char* name, int rate, int channels, double seconds) {
    return sound_test::makeSineOgg(dir, std::string(name) + ".ogg", rate, channels, seconds, 440, -6.0);
}

void BM_AudioCallback16Channels(benchmark::State& state) {
    const TempDir dir;
    const std::string path = makeOgg(dir, "mix", 44100, 2, 2.0);
    if (path.empty()) {
        state.SkipWithError("sox and oggenc are needed to make the test sound");
        return;
    }
    const sound_test::AudioDriver audio("dummy");
    if (!audio.ok()) {
        state.SkipWithError("no SDL audio");
        return;
    }
    {
        auto system = std::make_unique<engine::SoundSystemSDL>();
        system->init(16, 0);
        // The device's own thread stays paused; the benchmark is the callback.
        SDL_PauseAudioDevice(system->getDeviceId(), 1);
        std::unique_ptr<engine::Sound> sound = system->createSound(readFile(path), true);
        for (int i = 0; i < system->getChannelCount(); ++i) {
            engine::ChannelPlayDesc desc;
            desc.sound = sound.get();
            desc.volume = 0.4f;
            desc.looped = true;
            system->getChannel(i)->play(desc);
        }
        std::vector<uint8_t> buffer(size_t(system->getObtained().samples) * 4);
        double worstMs = 0;
        std::vector<double> timesMs;
        timesMs.reserve(1 << 16);
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            system->mixInto(buffer.data(), int(buffer.size()));
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            benchmark::DoNotOptimize(buffer.data());
            state.SetIterationTime(took.count());
            worstMs = std::max(worstMs, took.count() * 1000.0);
            if (timesMs.size() < timesMs.capacity())
                timesMs.push_back(took.count() * 1000.0);
        }
        // The worst single call also counts the times the scheduler took the
        // core away; the 99th percentile shows the callback's own cost.
        state.counters["worst_ms"] = worstMs;
        if (!timesMs.empty()) {
            std::sort(timesMs.begin(), timesMs.end());
            state.counters["p99_ms"] = timesMs[timesMs.size() * 99 / 100];
        }
        state.counters["budget_ms"] = 1024.0 * 1000.0 / 44100.0;
        state.counters["busy_channels"] = system->countBusyChannels();
        system->release();
    }
}
BENCHMARK(BM_AudioCallback16Channels)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct DecodeCase {
    const char* name;
    int rate;
    int channels;
};
const DecodeCase kDecodeCases[] = {{"stereo44k", 44100, 2}, {"mono22k", 22050, 1}};
constexpr double kDecodeSeconds = 10.0;

// Wall time per decode, in ms, divided by the seconds of audio decoded.
double msPerAudioSecond(std::chrono::steady_clock::time_point start, benchmark::IterationCount iterations) {
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return iterations > 0 ? took.count() / double(iterations) / kDecodeSeconds : 0.0;
}

void BM_DecodeToDeviceFormat(benchmark::State& state) {
    const DecodeCase& c = kDecodeCases[state.range(0)];
    const TempDir dir;
    const std::string path = makeOgg(dir, c.name, c.rate, c.channels, kDecodeSeconds);
    if (path.empty()) {
        state.SkipWithError("sox and oggenc are needed to make the test sound");
        return;
    }
    const std::vector<uint8_t> file = readFile(path);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine::DecodedAudio decoded = engine::decodeVorbis(file.data(), file.size(), deviceFormat());
        benchmark::DoNotOptimize(decoded.data.data());
    }
    state.SetLabel(c.name);
    state.counters["ms_per_audio_second"] = msPerAudioSecond(start, state.iterations());
}
BENCHMARK(BM_DecodeToDeviceFormat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReferenceDecoderProcess(benchmark::State& state) {
    const DecodeCase& c = kDecodeCases[state.range(0)];
    const TempDir dir;
    const std::string path = makeOgg(dir, c.name, c.rate, c.channels, kDecodeSeconds);
    if (path.empty() || !sound_test::haveTool("oggdec")) {
        state.SkipWithError("sox, oggenc and oggdec are needed");
        return;
    }
    const std::string command = "oggdec -Q -R -o /dev/null '" + path + "'";
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(sound_test::run(command));
    state.SetLabel(c.name);
    state.counters["ms_per_audio_second"] = msPerAudioSecond(start, state.iterations());
}
BENCHMARK(BM_ReferenceDecoderProcess)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
