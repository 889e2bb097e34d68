// PNG decoding cost per megapixel: the engine's decoder (into a memory
// texture, straight and premultiplied) against libpng's own simplified
// png_image API decoding the same file to RGBA. The "ms_per_MP" counter is
// the time per megapixel in milliseconds.
#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/render/memory_texture.h"

namespace {

// Times repeated decoding of two synthetic square PNG images, one RGBA and one RGB, held in memory
// so that no disk access enters the figures. The pixels come from a fixed seed, are encoded
// through libpng and then cached for the process. Each benchmark fetches its cached file and
// prepares its buffers before it starts a scope timer, whose destructor publishes the
// per-megapixel counter.
constexpr int kSide = 1024;

// Smooth gradients with some noise, as in drawn game art: compresses like
// real images rather than like flat colour.
std::vector<uint8_t> makePixels(int channels) {
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * size_t(channels));
    uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Relies on unsigned wrap-around; the fixed seed gives identical pixels, and so
            // identical files, in every run.
            noise = noise * 1664525u + 1013904223u;
            uint8_t* p = &pixels[(size_t(y) * kSide + size_t(x)) * size_t(channels)];
            // The shift leaves 0 to 7, so at x = 1023 the sum can reach 255 + 7 = 262, which the
            // cast wraps to 6.
            p[0] = uint8_t(x / 4 + (noise >> 29));
            p[1] = uint8_t(y / 4);
            p[2] = uint8_t((x + y) / 8 + (noise >> 30));
            // Alpha alternates in 64-pixel squares: (64, 0) is opaque, while (128, 0) gets 128 / 8
            // = 16.
            if (channels == 4)
                p[3] = uint8_t(((x / 64 + y / 64) % 2) ? 255 : (x + y) / 8);
        }
    return pixels;
}

std::vector<uint8_t> encode(int channels) {
    const std::vector<uint8_t> pixels = makePixels(channels);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // A null buffer makes libpng report the size needed without storing anything; the second call
    // then fills a buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr))
        throw std::runtime_error(image.message);
    file.resize(size);
    return file;
}

// The first call encodes both files, whichever is asked for, so callers must fetch theirs before
// starting the timer.
const std::vector<uint8_t>& file(int channels) {
    static const std::vector<uint8_t> rgba = encode(4);
    static const std::vector<uint8_t> rgb = encode(3);
    return channels == 4 ? rgba : rgb;
}

// Wall time of the whole loop over the pixels of all iterations.
class PerMegapixel {
public:
    explicit PerMegapixel(benchmark::State& state) : _state(state), _start(Clock::now()) {}
    ~PerMegapixel() {
        const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - _start).count();
        const double megapixels = double(kSide) * kSide / 1e6;
        // kAvgIterations divides by the iteration count: 100 iterations in 1048.576 ms over
        // 1.048576 megapixels give 1000 / 100 = 10.
        _state.counters["ms_per_MP"] =
            benchmark::Counter(milliseconds / megapixels, benchmark::Counter::kAvgIterations);
    }

private:
    using Clock = std::chrono::steady_clock;
    benchmark::State& _state;
    Clock::time_point _start;
};

// state.range(0): channels of the file (3 or 4).
void BM_EngineDecode(benchmark::State& state, bool premultiplied) {
    std::vector<uint8_t> bytes = file(int(state.range(0)));
    engine::MemoryTexture texture;
    // Declared last, so it is destroyed first and freeing the texture and the bytes stays out of
    // the time.
    PerMegapixel measure(state);
    for (auto _ : state) {
        if (!texture.initFromBuffer(bytes, premultiplied, engine::TextureFormat::undefined)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(texture.getBuffer().data());
    }
}

void BM_EngineDecodeStraight(benchmark::State& state) { BM_EngineDecode(state, false); }
void BM_EngineDecodePremultiplied(benchmark::State& state) { BM_EngineDecode(state, true); }

void BM_LibpngSimplifiedDecode(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = file(int(state.range(0)));
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    PerMegapixel measure(state);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
            state.SkipWithError(image.message);
            break;
        }
        // Must follow the begin call, which sets format from the file's header; RGB files thus
        // also expand to the four bytes per pixel allocated above.
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
            state.SkipWithError(image.message);
            break;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_EngineDecodeStraight)->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDecodePremultiplied)->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngSimplifiedDecode)->Arg(4)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
