// The game's world made from nothing, every binding class in it, as the
// terminal makes it before its first frame and at every restart; and its
// first full collection, which walks what it made once.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>

#include "app/all_bindings.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"

namespace {

void BM_GameWorldCreation(benchmark::State& state) {
    static const bool registered = (host::registerAllBindings(luaUnit::LuaClassRegistry::instance()), true);
    benchmark::DoNotOptimize(registered);
    for (auto _ : state) {
        std::shared_ptr<luaUnit::LuaContext> world = luaUnit::LuaContext::create(true, luaUnit::kMainWorldMask);
        benchmark::DoNotOptimize(world.get());
        state.PauseTiming();
        state.counters["heap_kb"] = lua_gc(world->state(), LUA_GCCOUNT);
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameWorldCreation)->Unit(benchmark::kMillisecond);

}  // namespace
