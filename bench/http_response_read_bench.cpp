// What a script's read of a large response costs: `getResponse()` of a
// request holding 1 MiB / 16 MiB that arrived since the last read, on the
// main world's state, beside the floor of one copy of the same bytes into
// memory fresh from the system. Per call: the time, the resident memory it
// leaves raised (the string the script keeps) and the highest the resident
// memory went during it (what it used on the way), in MB.
//
// glibc's mmap threshold is held at 128 KiB, so that every large block is
// mapped afresh and given back when freed, as on a terminal's first read:
// otherwise the allocator reuses the last iteration's pages and the memory
// figures show nothing.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/http/http_request_task.h"
#include "lua/events/events_bindings.h"
#include "lua/kit/lua_kit.h"
#include "lua/tasks/tasks_bindings.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"

namespace {

// Resident and peak resident memory of the process, in bytes.
struct Resident {
    int64_t now = 0;
    int64_t peak = 0;
};

Resident resident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            r.now = std::strtoll(line.c_str() + 6, nullptr, 10) * 1024;
        else if (line.rfind("VmHWM:", 0) == 0)
            r.peak = std::strtoll(line.c_str() + 6, nullptr, 10) * 1024;
    }
    return r;
}

// Sets the peak to the resident memory of now (Linux 4.0 and later).
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void holdMmapThreshold() {
    static const bool held = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    (void)held;
}

// Times one measured step, with the memory it leaves and uses.
class Step {
public:
    template <class Body>
    void measure(benchmark::State& state, Body&& body) {
        state.PauseTiming();
        resetPeak();
        const Resident before = resident();
        const auto start = std::chrono::steady_clock::now();
        state.ResumeTiming();
        body();
        state.PauseTiming();
        const auto end = std::chrono::steady_clock::now();
        const Resident after = resident();
        state.ResumeTiming();
        _worstMs = std::max(_worstMs, std::chrono::duration<double, std::milli>(end - start).count());
        _left += after.now - before.now;
        _used += std::max(after.peak, after.now) - before.now;
        ++_steps;
    }
    void report(benchmark::State& state, int64_t bytes) const {
        const double steps = static_cast<double>(std::max<int64_t>(_steps, 1));
        state.counters["worst_ms"] = _worstMs;
        state.counters["left_MB"] = static_cast<double>(_left) / steps / 1e6;
        state.counters["used_MB"] = static_cast<double>(_used) / steps / 1e6;
        state.SetBytesProcessed(state.iterations() * bytes);
    }

private:
    double _worstMs = 0;
    int64_t _left = 0;
    int64_t _used = 0;
    int64_t _steps = 0;
};

void BM_GetResponse(benchmark::State& state) {
    holdMmapThreshold();
    const auto bytes = static_cast<size_t>(state.range(0));
    luaUnit::LuaClassRegistry registry;
    lua::events::registerEventsBindings(registry);
    lua::tasks::registerTasksBindings(registry);
    luaUnit::LuaContext world(true);
    world.init(luaUnit::kMainWorldMask, registry);
    lua_State* L = world.state();
    world.runString("request = oxy.HttpRequestTask() return request");
    engine::intrusive_ptr<engine::HttpRequestTask> request(LuaIntf::CppObject::fetch<engine::HttpRequestTask>(L, -1));
    lua_settop(L, 0);
    const std::string read = "body = request:getResponse()";
    Step step;
    for (auto _ : state) {
        state.PauseTiming();
        // A new answer arrived: the string of the last read no longer holds it.
        world.runString("body = nil collectgarbage() collectgarbage()");
        lua_settop(L, 0);
        std::vector<uint8_t> arrived(bytes, 'x');
        request->swapResponse(arrived);
        state.ResumeTiming();
        step.measure(state, [&] { world.runString(read); });
        lua_settop(L, 0);
    }
    lua_getglobal(L, "body");
    if (lua_rawlen(L, -1) != bytes)
        state.SkipWithError("the read gave other bytes");
    lua_settop(L, 0);
    world.runString("request = nil body = nil collectgarbage()");
    step.report(state, static_cast<int64_t>(bytes));
}
BENCHMARK(BM_GetResponse)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The floor: one copy of the bytes into memory the system maps afresh.
void BM_OneCopyFloor(benchmark::State& state) {
    holdMmapThreshold();
    const auto bytes = static_cast<size_t>(state.range(0));
    const std::vector<uint8_t> arrived(bytes, 'x');
    Step step;
    for (auto _ : state) {
        char* kept = nullptr;
        step.measure(state, [&] {
            kept = static_cast<char*>(std::malloc(bytes));
            std::memcpy(kept, arrived.data(), bytes);
            benchmark::DoNotOptimize(kept);
        });
        state.PauseTiming();
        std::free(kept);
        state.ResumeTiming();
    }
    step.report(state, static_cast<int64_t>(bytes));
}
BENCHMARK(BM_OneCopyFloor)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
