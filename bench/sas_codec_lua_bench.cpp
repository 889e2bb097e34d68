// Cost of one SAS frame through oxy.sas, decoded into a table and encoded
// from one: the current-credits answer (1A) and the selected-meters answer
// (2F) with 10 meters. Reported per frame: time, C++ heap allocations and
// Lua allocations (the result table and its strings are what a script keeps).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/heap_allocation_count.h"
#include "lua/sas/sas_module_lua.h"

namespace {

// Measures SAS frame packing and unpacking as a script sees it, by running a small Lua loop in a
// fresh state whose allocator counts requests. Each benchmark supplies one Lua expression; the
// shared runner prepares the frames and tables, compiles the loop around that expression and calls
// it in rounds. Allocation totals are read before and after the rounds, and their differences are
// divided by the frames completed.
struct LuaAllocations {
    long long count = 0;
};

void* countingLuaAlloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* stats = static_cast<LuaAllocations*>(ud);
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    // For a new block Lua passes an object kind in oldSize, not a size, so the null test must come
    // first. Growing 32 to 64 bytes counts once, shrinking back counts nothing.
    if (!block || newSize > oldSize)
        ++stats->count;
    return std::realloc(block, newSize);
}

// Batching spreads the cost of entering Lua over many frames; milliseconds per iteration also read
// directly as microseconds per frame.
constexpr int kFramesPerRound = 1000;

// Frames and tables of both answers, set up once per state.
const char* const kSetup = R"(
    sas = oxy.sas
    credits = {address = 1, command = 0x1A, data = {credit_meter = 12345678}}
    local meters = {}
    for i = 0, 9 do meters[i] = {meter_code = i, meter_value = 1000 * i + 7} end
    selected = {address = 1, command = 0x2F, data = {game_number = 1, game_meter = meters}}
    credits_frame = assert(sas.pack_ans(credits))
    selected_frame = assert(sas.pack_ans(selected))
)";

void runFrames(benchmark::State& state, const std::string& call) {
    LuaAllocations lua;
    lua_State* L = lua_newstate(&countingLuaAlloc, &lua);
    luaL_openlibs(L);
    {
        lua::sas::LuaSasModuleClass module;
        module.state = L;
        module.init();
        // The round's frame count arrives as the chunk's vararg, and each result becomes garbage
        // at once. The expression can only use globals, since the setup runs as a separate chunk.
        const std::string loop = "local n = ... for i = 1, n do local r = " + call + " end";
        if (luaL_dostring(L, kSetup) != LUA_OK || luaL_loadstring(L, loop.c_str()) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            lua_close(L);
            return;
        }
        const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
        // Collects the setup's garbage now, so that the timed rounds don't pay for it.
        lua_gc(L, LUA_GCCOLLECT, 0);
        long long frames = 0;
        const long long heapBefore = bench::heapAllocations.load();
        const long long luaBefore = lua.count;
        for (auto _ : state) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
            lua_pushinteger(L, kFramesPerRound);
            if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
            frames += kFramesPerRound;
        }
        state.SetItemsProcessed(frames);
        // Inverting the rate of millions of frames per second gives microseconds: 50,000 frames in
        // 0.1 s is 0.5, reported as 2.
        state.counters["us_per_frame"] =
            benchmark::Counter(double(frames) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.counters["heap_allocs_per_frame"] = double(bench::heapAllocations.load() - heapBefore) / double(frames);
        state.counters["lua_allocs_per_frame"] = double(lua.count - luaBefore) / double(frames);
        module.teardown();
    }
    lua_close(L);
}

void BM_Decode1A(benchmark::State& state) { runFrames(state, "sas.unpack_ans(credits_frame)"); }
void BM_Encode1A(benchmark::State& state) { runFrames(state, "sas.pack_ans(credits)"); }
void BM_Decode2FWith10Meters(benchmark::State& state) { runFrames(state, "sas.unpack_ans(selected_frame)"); }
void BM_Encode2FWith10Meters(benchmark::State& state) { runFrames(state, "sas.pack_ans(selected)"); }
BENCHMARK(BM_Decode1A)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode1A)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode2FWith10Meters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode2FWith10Meters)->Unit(benchmark::kMillisecond);

}  // namespace
