// A page view's frame with 5, 50 and 500 pages of which one is visible:
// the whole update of the view and its pages as the stage runs it
// (BM_PageViewFrame), and the view's own share of it, the centre page found
// for the page-changed check (BM_PageViewCentrePage). No GL: nothing is drawn.
#include <benchmark/benchmark.h>

#include "engine/ext/page_view_actor.h"
#include "engine/scene/update_id.h"

namespace {

struct PageViewTree {
    engine::spPageViewActor view{new engine::PageViewActor()};
    engine::spActor content{new engine::Actor()};

    explicit PageViewTree(int pages) {
        view->setSize(800, 480);
        view->setContent(content.get());
        for (int i = 0; i < pages; ++i) {
            engine::spActor page(new engine::Actor());
            page->setSize(800, 480);
            page->setX(float(i) * 800);
            content->addChild(page);
        }
        view->refresh();
        view->setCurrentPageIndex(pages / 2);
    }
};

void frame(benchmark::State& state) {
    PageViewTree tree(int(state.range(0)));
    engine::UpdateState step;
    step.dt = 16;
    for (auto _ : state) {
        engine::core::nextUpdateId();
        step.time += 16;
        tree.view->update(step);
    }
    state.SetLabel(std::to_string(state.range(0)) + " pages");
}

void centrePage(benchmark::State& state) {
    PageViewTree tree(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.view->getCurrentPageIndex());
    state.SetLabel(std::to_string(state.range(0)) + " pages");
}

BENCHMARK(frame)->Name("BM_PageViewFrame")->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(centrePage)->Name("BM_PageViewCentrePage")->Arg(5)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
