// Packing 500 images into atlas textures as a description's generic atlas
// does at load time: trimming each to its opaque pixels with its hit-test
// mask, placing it with padding and copying its pixels in, opening a new
// atlas image when one is full.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/memory_texture.h"
#include "engine/res/atlas_packer.h"
#include "engine/res/hit_test_mask.h"

namespace {

struct Images {
    std::vector<engine::MemoryTexture> list;
};

// 500 images of 8 to 96 pixels a side, each an opaque disc-like blob in a
// transparent border, from a fixed seed.
const Images& images() {
    static Images made = [] {
        Images result;
        std::mt19937 random(500);
        std::uniform_int_distribution<int> side(8, 96);
        result.list.resize(500);
        for (engine::MemoryTexture& image : result.list) {
            const int w = side(random), h = side(random);
            image.init(w, h, engine::TextureFormat::R8G8B8A8);
            const engine::ImageData view = image.lock();
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* p = view.getPixelPtr(x, y);
                    const bool inside = x > w / 8 && x < w - w / 8 && y > h / 8 && y < h - h / 8;
                    p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 128, p[3] = inside ? 255 : 0;
                }
        }
        return result;
    }();
    return made;
}

void BM_PackFiveHundredImages(benchmark::State& state) {
    const Images& source = images();
    const int atlasSide = int(state.range(0));
    for (auto _ : state) {
        engine::MemoryTexture atlas;
        atlas.init(atlasSide, atlasSide, engine::TextureFormat::R8G8B8A8);
        engine::AtlasPacker packer;
        packer.reset(atlasSide, atlasSide, 3);
        std::vector<uint8_t> masks;
        int atlases = 1;
        for (const engine::MemoryTexture& image : source.list) {
            const engine::ImageData view = image.getImage();
            engine::Rect bounds(0, 0, view.width, view.height);
            engine::HitTestMaskPlace mask;
            engine::buildHitTestMask(view, bounds, masks, mask, true);
            const engine::ImageData trimmed = view.getRect(bounds);
            engine::Rect dest;
            if (!packer.place(&atlas, trimmed, dest, 2, 2)) {
                atlas.fillZero();
                packer.reset(atlasSide, atlasSide, 3);
                ++atlases;
                packer.place(&atlas, trimmed, dest, 2, 2);
            }
        }
        benchmark::DoNotOptimize(masks.data());
        state.counters["atlases"] = atlases;
    }
    state.SetItemsProcessed(state.iterations() * int64_t(source.list.size()));
}

}  // namespace

BENCHMARK(BM_PackFiveHundredImages)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
