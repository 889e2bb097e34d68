// Shared-structure operations per second at 1 to 4 threads, all on one named
// map and so all through the one store lock: a store and a read of a key per
// operation, from C++ and from a Lua state of each thread's own (oxy.share).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <string>

#include "data/share/share_struct_registry.h"
#include "lua/share/share_lua.h"

namespace {

void BM_ShareMapStoreAndRead(benchmark::State& state) {
    const auto map = vek::ShareStructRegistry::instance().get("bench.ops");
    const std::string key = "k" + std::to_string(state.thread_index());
    int64_t i = 0;
    for (auto _ : state) {
        map->set(key, vek::ShareStructItem{++i});
        benchmark::DoNotOptimize(map->find(key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShareMapStoreAndRead)->DenseThreadRange(1, 4)->UseRealTime();

void BM_ShareLuaStoreAndRead(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua::share::ShareStructItemClass binding;
    binding.state = L;
    binding.init();
    const std::string chunk = "local m, key = oxy.share.get('bench.lua'), 'k" + std::to_string(state.thread_index()) +
                              "' local i = 0 return function() i = i + 1 m[key] = i return m[key] end";
    if (luaL_dostring(L, chunk.c_str()) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    const int step = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, step);
        lua_call(L, 0, 1);
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations());
    lua_close(L);
}
BENCHMARK(BM_ShareLuaStoreAndRead)->DenseThreadRange(1, 4)->UseRealTime();

}  // namespace
