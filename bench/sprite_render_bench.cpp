// Sprites on the CPU side: the render walk of 10,000 sprites through the
// standard material and the recording driver (time per frame and draw calls,
// one atlas against two interleaved), and changing a managed sprite's frame
// within one atlas, which must never reload (re-upload) the atlas.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_gl_context.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver_cache.h"
#include "engine/render/video_driver_gles20.h"
#include "engine/res/res_anim.h"
#include "engine/res/resource.h"
#include "engine/scene/actors/sprite.h"
#include "engine/scene/draw/std_material.h"

namespace {

using namespace engine;

using bench_support::ensureGlContext;

spNativeTexture atlasTexture() {
    spNativeTexture texture = IVideoDriver::instance()->createTexture();
    texture->init(256, 256, TextureFormat::R8G8B8A8);
    return texture;
}

// The frame of cell i of a 16 x 16 grid of 16-pixel cells.
AnimationFrame cellOf(const spNativeTexture& texture, int i) {
    const float u = float(i % 16) / 16, v = float((i / 16) % 16) / 16;
    AnimationFrame frame;
    frame.init(nullptr, Diffuse(texture), RectF(u, v, 1.0f / 16, 1.0f / 16), RectF(0, 0, 16, 16), Vector2(16, 16));
    return frame;
}

void renderWalk(benchmark::State& state, int atlases) {
    if (!ensureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    constexpr int kSprites = 10000;
    std::vector<spNativeTexture> textures;
    for (int i = 0; i < atlases; ++i)
        textures.push_back(atlasTexture());
    spActor root(new Actor());
    for (int i = 0; i < kSprites; ++i) {
        spSprite sprite(new Sprite());
        sprite->setAnimFrame(cellOf(textures[size_t(i % atlases)], i));
        sprite->setPosition(float(i % 100) * 8, float(i / 100) * 8);
        root->addChild(sprite);
    }
    VideoDriverCache recorder(false);
    STDRenderer renderer(&recorder);
    STDMaterial material(&renderer);
    const RectF clip(0, 0, 1024, 1024);
    RenderState rootState;
    rootState.clip = &clip;
    rootState.material = &material;

    size_t draws = 0;
    for (auto _ : state) {
        recorder.clearRecording();
        Material::setCurrent(nullptr);
        root->render(rootState);
        Material::setCurrent(nullptr);
        draws = recorder.getDraws().size();
    }
    state.counters["draws/frame"] = double(draws);
    state.counters["ns/sprite"] =
        benchmark::Counter(double(kSprites), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RenderWalkOneAtlas(benchmark::State& state) { renderWalk(state, 1); }
void BM_RenderWalkTwoAtlasesInterleaved(benchmark::State& state) { renderWalk(state, 2); }
BENCHMARK(BM_RenderWalkOneAtlas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderWalkTwoAtlasesInterleaved)->Unit(benchmark::kMillisecond);

// Stands in for an atlas: counts the loads that would upload its textures.
class UploadCountingAtlas : public Resource {
public:
    UploadCountingAtlas() { setUseLoadCounter(true); }
    void onLoad(LoadResourcesContext*) override { ++uploads; }
    void onUnload() override {}
    int uploads = 0;
};

void BM_FrameChangeWithinOneAtlas(benchmark::State& state) {
    intrusive_ptr<UploadCountingAtlas> atlas(new UploadCountingAtlas());
    intrusive_ptr<ResAnim> anim(new ResAnim(atlas.get()));
    ResAnim::Frames frames;
    for (int i = 0; i < 16; ++i) {
        AnimationFrame frame;
        frame.initCell(nullptr, i, 0, Diffuse(), RectF(float(i) / 16, 0, 1.0f / 16, 1), RectF(0, 0, 16, 16),
                       Vector2(16, 16));
        frames.push_back(frame);
    }
    anim->initFrames(frames, 16, Vector2(1, 1), Vector2(1, 1));
    spSprite sprite(new Sprite());
    sprite->setManageResAnim(true);
    sprite->setResAnim(anim.get());
    int column = 0;
    for (auto _ : state) {
        column = (column + 1) % 16;
        sprite->setColumn(column);
        benchmark::DoNotOptimize(sprite->getAnimFrame());
    }
    // 1: the first load only; a frame of the same atlas never reloads it.
    state.counters["atlas uploads"] = double(atlas->uploads);
}
BENCHMARK(BM_FrameChangeWithinOneAtlas);

}  // namespace

BENCHMARK_MAIN();
