// The drawing path's CPU side: what addQuad costs per quad, how many draws
// 10,000 quads take with 1, 2 and 8 textures (through the recording driver,
// so that only batching is measured), and texture upload throughput on a
// real (offscreen, software) GL context.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/bench_gl_context.h"
#include "engine/render/gl_api.h"
#include "engine/render/native_texture_gles.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver_cache.h"
#include "engine/render/video_driver_gles20.h"

namespace {

using namespace engine;

using bench_support::ensureGlContext;

std::vector<spNativeTexture> makeTextures(int count) {
    std::vector<spNativeTexture> textures;
    for (int i = 0; i < count; ++i) {
        spNativeTexture texture = IVideoDriver::instance()->createTexture();
        texture->init(4, 4, TextureFormat::R8G8B8A8);
        textures.push_back(texture);
    }
    return textures;
}

void BM_AddQuad(benchmark::State& state) {
    if (!ensureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    VideoDriverCache recorder(false);
    STDRenderer renderer(&recorder);
    renderer.begin(nullptr);
    renderer.setTexture(makeTextures(1)[0]);
    renderer.setBlendMode(blend_premultiplied_alpha);
    renderer.setTransform(AffineTransform(1.5f, 0.1f, -0.1f, 1.5f, 20, 30));
    const Color color(200, 150, 100, 128);
    const RectF source(0, 0, 1, 1), destination(10, 10, 32, 32);
    for (auto _ : state) {
        renderer.addQuad(color, source, destination);
        if (recorder.getDraws().size() > 1000)
            recorder.clearRecording();
    }
    renderer.end();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddQuad);

// 10,000 quads whose textures come from a pool of n, in a fixed random order:
// "draws" tells how many batches they become.
void BM_DrawsPer10000Quads(benchmark::State& state) {
    if (!ensureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::vector<spNativeTexture> textures = makeTextures(int(state.range(0)));
    std::mt19937 random(7);
    std::vector<size_t> order(10000);
    for (size_t& index : order)
        index = random() % textures.size();

    VideoDriverCache recorder(false);
    STDRenderer renderer(&recorder);
    const RectF source(0, 0, 1, 1), destination(0, 0, 16, 16);
    size_t draws = 0;
    for (auto _ : state) {
        recorder.clearRecording();
        renderer.begin(nullptr);
        renderer.setBlendMode(blend_premultiplied_alpha);
        for (size_t index : order) {
            renderer.setTexture(textures[index]);
            renderer.addQuad(Color::white(), source, destination);
        }
        renderer.end();
        draws = recorder.getDraws().size();
    }
    state.counters["draws"] = double(draws);
    state.SetItemsProcessed(state.iterations() * int64_t(order.size()));
}
BENCHMARK(BM_DrawsPer10000Quads)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

// Whole-image uploads of a 2048 x 2048 image (larger than the caches): RGBA
// with tight rows, and L8
// with an odd width, whose rows the upload path has to repack.
void BM_TextureUpload(benchmark::State& state) {
    if (!ensureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    const bool grey = state.range(0) == 1;
    const int width = grey ? 2047 : 2048, height = 2048;
    const TextureFormat format = grey ? TextureFormat::L8 : TextureFormat::R8G8B8A8;
    const int pitch = grey ? 2048 : width * 4;  // grey rows padded: repacked before upload
    std::vector<uint8_t> pixels(size_t(pitch) * height, 0x80);
    const ImageData image(width, height, pitch, format, pixels.data());
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    texture->init(image);
    for (auto _ : state) {
        texture->updateRegion(0, 0, image);
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(width) * height * getBytesPerPixel(format));
    state.SetLabel(grey ? "L8 2047 wide, padded rows" : "RGBA 2048 x 2048");
}
BENCHMARK(BM_TextureUpload)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
