// The scene graph's per-frame costs: the update walk over a tree with running
// tweens, one pointer MOVE routed through trees of growing size, and the
// heap allocations of a steady frame (counted by a replaced operator new;
// the goal is zero).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/scene/actor.h"
#include "engine/scene/actor_tweens.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "engine/scene/update_id.h"

namespace {
std::atomic<long> gHeapAllocations{0};
}  // namespace

// The replacements pair malloc with free themselves; the compiler's
// new/delete pairing check cannot see that through the replacement.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    gHeapAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace engine;

// A stage with `groups` containers of `perGroup` actors each, laid out on a
// grid of 10 x 10 pixel cells, and `tweens` long-running tweens spread over
// the actors.
spStage buildTree(int groups, int perGroup, int tweens) {
    spStage stage(new Stage(false));
    std::vector<Actor*> actors;
    for (int g = 0; g < groups; ++g) {
        spActor group(new Actor());
        group->setPosition(0, static_cast<float>(g * 10));
        group->setSize(static_cast<float>(perGroup * 10), 10);
        stage->addChild(group);
        for (int i = 0; i < perGroup; ++i) {
            spActor a(new Actor());
            a->setPosition(static_cast<float>(i * 10), 0);
            a->setSize(10, 10);
            group->addChild(a);
            actors.push_back(a.get());
        }
    }
    for (int t = 0; t < tweens && !actors.empty(); ++t) {
        intrusive_ptr<TweenX> tween(new TweenX(1000.0f));
        tween->init(100000000, -1);
        actors[static_cast<size_t>(t) * actors.size() / static_cast<size_t>(tweens)]->addTween(tween);
    }
    return stage;
}

void frame(Stage& stage) {
    core::nextUpdateId();
    UpdateState state;
    state.dt = 16;
    // The stage's own clock reads the engine time, which a benchmark does
    // not advance: the walk below it is run directly.
    stage.internalUpdate(state);
}

void BM_UpdateWalk(benchmark::State& state) {
    const int groups = 40;
    const int perGroup = 50;  // 2,000 actors
    spStage stage = buildTree(groups, perGroup, static_cast<int>(state.range(0)));
    for (auto _ : state)
        frame(*stage);
    const double actors = groups * perGroup;
    state.counters["ns_per_actor"] =
        benchmark::Counter(actors * static_cast<double>(state.iterations()) / 1e9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateWalk)->Arg(0)->Arg(500);

void BM_MoveEvent(benchmark::State& state) {
    const int actors = static_cast<int>(state.range(0));
    const int perGroup = 50;
    spStage stage = buildTree(actors / perGroup, perGroup, 0);
    float x = 0;
    for (auto _ : state) {
        // Sweeps along the first row so that OVER and OUT happen too.
        x = x >= 490 ? 0 : x + 3;
        TouchEvent move(TouchEvent::MOVE, true, Vector2(x, 5));
        stage->handleEvent(&move);
    }
    state.counters["actors"] = actors;
}
BENCHMARK(BM_MoveEvent)->Arg(100)->Arg(1000)->Arg(10000);

void BM_SteadyFrameAllocations(benchmark::State& state) {
    spStage stage = buildTree(40, 50, 500);
    // One pointer resting on an actor: its listeners are in place already.
    TouchEvent first(TouchEvent::MOVE, true, Vector2(5, 5));
    stage->handleEvent(&first);
    frame(*stage);
    long allocations = 0;
    for (auto _ : state) {
        const long before = gHeapAllocations.load(std::memory_order_relaxed);
        frame(*stage);
        TouchEvent move(TouchEvent::MOVE, true, Vector2(6, 6));
        stage->handleEvent(&move);
        allocations += gHeapAllocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations() ? state.iterations() : 1);
}
BENCHMARK(BM_SteadyFrameAllocations);

}  // namespace
