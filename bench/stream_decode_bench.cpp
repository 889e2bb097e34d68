// The web audio stream's costs: decoding one second of a 128 kbit/s stereo
// MP3 (made with sox and lame) on the stream thread, converting one second
// of decoded stereo at a stream's rate to the device's 44.1 kHz, 16 bit (the
// rate conversion with its drift control, on the stream thread too), and the
// main thread's share per frame while a stream plays from a loopback server
// (the stream sound player's update and a connected() call).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/http/http_request_task.h"
#include "engine/sound/sound_output_format.h"
#include "engine/sound/stream_sound_sdl.h"
#include "engine/stream/stream_decoder.h"
#include "engine/stream/stream_player.h"
#include "engine/stream/stream_service.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 4;

// The MP3 file in a scratch folder, made once.
const fs::path& mp3File() {
    static const fs::path file = [] {
        const fs::path folder = fs::temp_directory_path() / "quva-stream-bench";
        fs::create_directories(folder);
        const fs::path wav = folder / "sweep.wav";
        const fs::path mp3 = folder / "sweep.mp3";
        const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth " + std::to_string(kSeconds) +
                                 " sine 200-3000 gain -3 && lame --quiet -b 128 '" + wav.string() + "' '" +
                                 mp3.string() + "'";
        return std::system(make.c_str()) == 0 ? mp3 : fs::path();
    }();
    return file;
}

void BM_StreamDecodePerSecondOfAudio(benchmark::State& state) {
    std::ifstream in(mp3File(), std::ios::binary);
    const std::string mp3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (mp3.empty()) {
        state.SkipWithError("sox or lame failed");
        return;
    }
    size_t samples = 0;
    const engine::StreamDecoder::Output count = [&](std::vector<uint8_t>& pcm, uint16_t, int, int) {
        samples += pcm.size();
    };
    for (auto _ : state) {
        engine::StreamDecoder decoder;
        for (size_t at = 0; at < mp3.size(); at += 4096)
            decoder.feed(reinterpret_cast<const uint8_t*>(mp3.data()) + at, std::min<size_t>(4096, mp3.size() - at),
                         count);
    }
    // One iteration decodes kSeconds of audio: the time per second is the
    // iteration time divided by it (the counter below).
    state.counters["seconds_per_iteration"] = kSeconds;
    benchmark::DoNotOptimize(samples);
}

void BM_StreamConvertPerSecondOfAudio(benchmark::State& state) {
    const int rate = int(state.range(0));
    SDL_AudioSpec device{};
    device.freq = 44100;
    device.format = AUDIO_S16LSB;
    device.channels = 2;
    engine::offerSoundOutputFormat(device);
    // One second of a two-tone stereo signal in MP3 frames of 1,152 samples.
    constexpr size_t kFrame = 1152;
    std::vector<std::vector<uint8_t>> frames;
    for (size_t at = 0; at < size_t(rate); at += kFrame) {
        std::vector<float> samples;
        for (size_t i = at; i < at + kFrame; ++i) {
            samples.push_back(float(0.25 * std::sin(2 * M_PI * 1000 * double(i) / rate)));
            samples.push_back(float(0.25 * std::sin(2 * M_PI * 1500 * double(i) / rate)));
        }
        std::vector<uint8_t> bytes(samples.size() * sizeof(float));
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        frames.push_back(std::move(bytes));
    }
    std::vector<uint8_t> block;
    for (auto _ : state) {
        engine::StreamSoundSDL sound;
        for (const std::vector<uint8_t>& frame : frames) {
            block = frame;
            sound.pushData(block, AUDIO_F32LSB, 2, rate);
        }
        benchmark::DoNotOptimize(sound.bufferedBytes());
    }
}

void BM_StreamMainThreadPerFrame(benchmark::State& state) {
    if (mp3File().empty()) {
        state.SkipWithError("sox or lame failed");
        return;
    }
    http_test::MainThreadPump pump;
    engine::HttpRequestTask::init();
    {
        http_test::LoopbackServer server(mp3File().parent_path().string());
        engine::StreamService::start({});
        auto player = engine::StreamPlayer::instance();
        player->play(server.url("/files/sweep.mp3"));
        pump.runUntil([&] { return player->connected(); });
        bool connected = false;
        for (auto _ : state) {
            pump.frame();
            engine::StreamService::frameUpdate();
            connected = player->connected();
        }
        benchmark::DoNotOptimize(connected);
        player->stop();
        engine::StreamService::release();
    }
    engine::HttpRequestTask::release();
}

BENCHMARK(BM_StreamDecodePerSecondOfAudio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamConvertPerSecondOfAudio)->Arg(22050)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamMainThreadPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
