// Flat-memory field access as scripts use it: ns per field read and write
// through oxy.flat_memory, alone and while another thread's script writes
// the same image; the same through the native values, for reference; and
// the worst wait of a main-thread write while a script on another thread
// holds LOCK for a given number of writes. The other threads run Lua states
// of their own, as script threads do.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "data/flat/item_root.h"
#include "lua/flat/flat_memory_lua.h"

namespace {

constexpr int kOpsPerCall = 1000;

// A Lua state with oxy.flat_memory and the tree `m` (m.a, m.b) on image `name`.
class FlatLuaState {
public:
    explicit FlatLuaState(const std::string& name) : _state(luaL_newstate()) {
        luaL_openlibs(_state);
        _module.state = _state;
        _module.init();
        run("s = oxy.flat_memory.Storage('" + name + "') m = s:create_Map() m.a = s:create('uint32') "
            "m.b = s:create('uint32')");
    }
    ~FlatLuaState() { lua_close(_state); }

    void run(const std::string& chunk) {
        if (luaL_dostring(_state, chunk.c_str()) != LUA_OK)
            throw std::runtime_error(lua_tostring(_state, -1));
    }
    // Calls the global function `name` once.
    void call(const char* name) {
        lua_getglobal(_state, name);
        if (lua_pcall(_state, 0, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(_state, -1));
    }

private:
    lua_State* _state;
    lua::flat::FlatMemoryClass _module;
};

// Another thread's script writing m.b of the image until stopped, each write
// its own LOCK of `writesPerLock` writes when that is not 0.
class BusyScript {
public:
    BusyScript(const std::string& name, int writesPerLock) {
        _thread = std::thread([this, name, writesPerLock] {
            FlatLuaState script(name);
            if (writesPerLock == 0)
                script.run("function step() for i = 1, 100 do m.b = i end end");
            else
                script.run("function step() s:LOCK(function() for i = 1, " + std::to_string(writesPerLock) +
                           " do m.b = i end end) end");
            _started = true;
            while (!_stop)
                script.call("step");
        });
        while (!_started)
            std::this_thread::yield();
    }
    ~BusyScript() {
        _stop = true;
        _thread.join();
    }

private:
    std::atomic<bool> _started{false};
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

void perOperation(benchmark::State& state) {
    state.counters["per_op"] = benchmark::Counter(double(state.iterations()) * kOpsPerCall,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void luaFieldLoop(benchmark::State& state, const std::string& image, const char* body, bool contended) {
    FlatLuaState lua(image);
    lua.run(std::string("function loop() local x = 0 for i = 1, ") + std::to_string(kOpsPerCall) + " do " + body +
            " end return x end");
    std::unique_ptr<BusyScript> other;
    if (contended)
        other = std::make_unique<BusyScript>(image, 0);
    for (auto _ : state)
        lua.call("loop");
    perOperation(state);
}

void BM_LuaFieldRead(benchmark::State& state) { luaFieldLoop(state, "bench_read", "x = x + m.a", state.range(0)); }
void BM_LuaFieldWrite(benchmark::State& state) { luaFieldLoop(state, "bench_write", "m.a = i", state.range(0)); }
// The loop alone, to subtract.
void BM_LuaEmptyLoop(benchmark::State& state) { luaFieldLoop(state, "bench_empty", "x = x + i", false); }

void BM_NativeFieldReadWrite(benchmark::State& state) {
    auto root = flat_memory::ItemRoot::open("bench_native");
    auto value = std::static_pointer_cast<flat_memory::ValueUint32>(root->create("uint32"));
    for (auto _ : state) {
        for (int i = 0; i < kOpsPerCall; ++i) {
            value->assign(i);
            benchmark::DoNotOptimize(value->read());
        }
    }
    perOperation(state);
}

// The longest a main-thread write waited, in microseconds, while the other
// thread's script held LOCK for range(0) writes at a time.
void BM_MainWriteWorstWaitUnderLock(benchmark::State& state) {
    FlatLuaState main("bench_wait");
    main.run("function write() m.a = m.a + 1 end");
    BusyScript other("bench_wait", static_cast<int>(state.range(0)));
    double worst = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        main.call("write");
        const std::chrono::duration<double, std::micro> waited = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, waited.count());
    }
    state.counters["worst_us"] = worst;
}

}  // namespace

BENCHMARK(BM_LuaEmptyLoop);
BENCHMARK(BM_LuaFieldRead)->Arg(0)->Arg(1)->ArgName("contended");
BENCHMARK(BM_LuaFieldWrite)->Arg(0)->Arg(1)->ArgName("contended");
BENCHMARK(BM_NativeFieldReadWrite);
BENCHMARK(BM_MainWriteWorstWaitUnderLock)->Arg(10)->Arg(100)->Arg(1000)->Iterations(20000)->ArgName("writes_per_lock");
