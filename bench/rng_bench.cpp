// Draws per second from the shared random generator, alone and with four
// threads contending for its mutexes, and from a private generator.
#include "engine/core/rng.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SharedRandomInt(benchmark::State& state) {
    rng::init();
    for (auto _ : state)
        benchmark::DoNotOptimize(rng::randomInt(1, 6));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedRandomInt)->Threads(1)->Threads(4)->UseRealTime();

void BM_SharedRandomReal(benchmark::State& state) {
    rng::init();
    for (auto _ : state)
        benchmark::DoNotOptimize(rng::randomReal());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SharedRandomReal)->Threads(1)->Threads(4)->UseRealTime();

void BM_PrivateGeneratorUniformInt(benchmark::State& state) {
    rng::rng_data_t_* g = rng::create(5489u);
    for (auto _ : state)
        benchmark::DoNotOptimize(rng::uniformInt(g, 0, 999999));
    rng::destroy(g);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrivateGeneratorUniformInt);

}  // namespace
