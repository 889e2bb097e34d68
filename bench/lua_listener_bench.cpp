// Cost of calling Lua listeners: one frame dispatches an event to 1,000 Lua
// listeners on one engine dispatcher. Reported per listener call: time, C++
// heap allocations and Lua allocations; per frame: bytes the Lua allocator
// handed out. The goal is no allocation beyond the event's userdata.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/heap_allocation_count.h"
#include "engine/scene/event.h"
#include "engine/scene/event_dispatcher.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/kit/lua_kit.h"

namespace {

struct LuaAllocations {
    long long count = 0;
    long long bytes = 0;
};

void* countingLuaAlloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* stats = static_cast<LuaAllocations*>(ud);
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    // Growth of a block and new blocks count; shrinking does not allocate.
    if (!block || newSize > oldSize) {
        ++stats->count;
        stats->bytes += static_cast<long long>(block ? newSize - oldSize : newSize);
    }
    return std::realloc(block, newSize);
}

constexpr int kListeners = 1000;
constexpr int kEventId = 0x4445554C;

void BM_LuaListenerCalls(benchmark::State& state) {
    LuaAllocations lua;
    lua_State* L = lua_newstate(&countingLuaAlloc, &lua);
    luaL_openlibs(L);
    // The bridge hands events over as oxy.Event objects.
    LuaIntf::LuaBinding(L).beginModule("oxy").beginClass<engine::Event>("Event")
        .addFunction("getType", [](const engine::Event* e) { return e->type; })
        .endClass().endModule();
    {
        lua::events::OxyEventDispatcher owner;
        owner.state = L;
        owner.init();

        engine::intrusive_ptr<engine::EventDispatcher> dispatcher(new engine::EventDispatcher());
        LuaIntf::pushValue(L, dispatcher);
        lua_setglobal(L, "d");
        const char* setup =
            "calls = 0 "
            "local function onEvent(data, e) calls = calls + data end "
            "for i = 1, 1000 do d:addEvent(0x4445554C, onEvent, 1) end";
        if (luaL_dostring(L, setup) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            lua_close(L);
            return;
        }
        lua_gc(L, LUA_GCCOLLECT, 0);

        long long frames = 0;
        const long long heapBefore = bench::heapAllocations.load();
        const LuaAllocations luaBefore = lua;
        for (auto _ : state) {
            engine::Event event(kEventId);
            event.currentTarget = dispatcher.get();
            dispatcher->dispatchEvent(&event);
            ++frames;
        }
        const double calls = double(frames) * kListeners;
        state.SetItemsProcessed(static_cast<int64_t>(calls));
        state.counters["ns_per_call"] =
            benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["heap_allocs_per_call"] = double(bench::heapAllocations.load() - heapBefore) / calls;
        state.counters["lua_allocs_per_call"] = double(lua.count - luaBefore.count) / calls;
        state.counters["lua_bytes_per_frame"] = double(lua.bytes - luaBefore.bytes) / double(frames);
        owner.teardown();
    }
    lua_close(L);
}
BENCHMARK(BM_LuaListenerCalls)->Unit(benchmark::kMicrosecond);

}  // namespace
