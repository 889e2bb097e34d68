// The three packers on the same 1,000 rectangles of 4 to 40 pixels a side
// (a fixed seed), placing only (no pixels copied): the guillotine free list,
// the binary tree, and the free list over as many 512 x 512 pages as needed.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/render/memory_texture.h"
#include "engine/res/atlas_packer.h"
#include "engine/res/multi_texture_packer.h"
#include "engine/res/tree_packer.h"

namespace {

using namespace engine;

// Built on the first call and shared afterwards, so all three packers get identical sizes in
// identical order.
const std::vector<ImageData>& rectangles() {
    static const std::vector<ImageData> made = [] {
        std::vector<ImageData> list;
        std::mt19937 random(1000);
        std::uniform_int_distribution<int> side(4, 40);
        for (int i = 0; i < 1000; ++i) {
            // Each declarator is evaluated in turn, so w always takes its number before h and the
            // sequence depends on the seed alone.
            const int w = side(random), h = side(random);
            // The pitch is w * 4 for four bytes a pixel; the null pixel pointer means these images
            // carry only a size.
            list.emplace_back(w, h, w * 4, TextureFormat::R8G8B8A8, nullptr);
        }
        return list;
    }();
    return made;
}

void BM_AtlasPackerThousand(benchmark::State& state) {
    for (auto _ : state) {
        // A new packer per iteration, so every pass starts from an empty area. With sides
        // averaging 22, the rectangles cover about 1000 * 22 * 22 = 484,000 of the 1,048,576
        // pixels.
        AtlasPacker packer;
        packer.reset(1024, 1024, 3);
        Rect dest;
        int placed = 0;
        for (const ImageData& image : rectangles())
            placed += packer.place(nullptr, image, dest, 1, 1);
        benchmark::DoNotOptimize(placed);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AtlasPackerThousand);

void BM_TreePackerThousand(benchmark::State& state) {
    for (auto _ : state) {
        TreePacker packer;
        packer.reset(1024, 1024);
        Rect dest;
        int placed = 0;
        for (const ImageData& image : rectangles())
            placed += packer.place(nullptr, image, dest);
        benchmark::DoNotOptimize(placed);
    }
    // Counts rectangles offered, not those placed, so the rate stays comparable between packers.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TreePackerThousand);

// Pages whose pixels are never written: a texture that only has a size.
class SizedPage : public Texture {
public:
    int getWidth() const override { return 512; }
    int getHeight() const override { return 512; }
    TextureFormat getFormat() const override { return TextureFormat::R8G8B8A8; }
    ImageData lock(int, const Rect*) override { return ImageData(); }
    void unlock() override {}
    void updateRegion(int, int, const ImageData&) override {}
};

void BM_MultiTexturePackerThousand(benchmark::State& state) {
    int pages = 0;
    for (auto _ : state) {
        // Reset for each pass but declared outside the loop, so the counter reports the pages of
        // the last pass and not a running sum.
        pages = 0;
        // Called when the packer wants another page; the requested size is ignored, as a SizedPage
        // is always 512 x 512.
        MultiTexturePacker packer([&](int, int) {
            ++pages;
            return intrusive_ptr<Texture>(new SizedPage());
        });
        Rect dest;
        intrusive_ptr<Texture> page;
        int placed = 0;
        for (const ImageData& image : rectangles())
            placed += packer.place(image, dest, page);
        benchmark::DoNotOptimize(placed);
    }
    state.counters["pages"] = pages;
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MultiTexturePackerThousand);

}  // namespace

