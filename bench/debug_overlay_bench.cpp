// The statistics overlay's own cost per frame: building its text, laying it
// out and drawing it with its own renderer on a real (offscreen, software)
// GL context, as the stage's render reaches it after the scene. The scene
// itself is empty, so the time is the overlay's alone (goal: under 0.1 ms).
#include <benchmark/benchmark.h>

#include "bench/bench_gl_context.h"
#include "engine/core/core_state.h"
#include "engine/core/engine_time.h"
#include "engine/debug/debug_actor.h"
#include "engine/res/load_context.h"
#include "engine/res/res_font_bm.h"
#include "engine/res/resources.h"
#include "engine/scene/draw/std_material.h"
#include "engine/scene/stage.h"

namespace {

using namespace engine;

void BM_OverlayFrame(benchmark::State& state) {
    if (!bench_support::ensureGlContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    LoadResourcesContext::initMainThread();
    Resources::registerStandardTypes();
    ResFontBM::registerTypes();
    spStage stage(new Stage(false));
    stage->setSize(800, 480);
    Stage::setInstance(stage);
    core::setDrawableSize(800, 480);
    STDRenderer renderer;
    STDMaterial material(&renderer);
    Material::setStandard(&material);
    DebugActor::show();
    const RectF clip(0, 0, 800, 480);
    RenderState root;
    root.clip = &clip;
    root.material = &material;
    uint32_t ticks = 1000;
    for (auto _ : state) {
        advanceTimeMS(ticks += 16);
        DebugActor::addTrace("frame %u", ticks);
        DebugActor::overlay->render(root);
    }
    state.SetItemsProcessed(state.iterations());
    DebugActor::release();
    Material::setStandard(nullptr);
    Stage::setInstance(nullptr);
    ResFontBM::unregisterTypes();
    Resources::unregisterStandardTypes();
}
BENCHMARK(BM_OverlayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
