// sram.incCredit and sram.getBonus as a script calls them: the time of each
// of 10,000 calls, reported as p50 and p99 in ns. incCredit is measured with
// the image kept in process memory only and with the image file of file
// mode, which every booking replaces through a flushed temporary file (the
// figure a cabinet without the game board pays per booking).
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/params_settings.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "lua/sram/sram_lua.h"

namespace {

constexpr int kCalls = 10000;

// A Lua state with sram, whose global step() makes one call.
class SramLuaState {
public:
    explicit SramLuaState(const std::string& step) : _state(luaL_newstate()) {
        luaL_openlibs(_state);
        _module.state = _state;
        _module.init();
        if (luaL_dostring(_state, ("function step() " + step + " end").c_str()) != LUA_OK)
            throw std::runtime_error(lua_tostring(_state, -1));
    }
    ~SramLuaState() { lua_close(_state); }

    void step() {
        lua_getglobal(_state, "step");
        if (lua_pcall(_state, 0, 0, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(_state, -1));
    }

private:
    lua_State* _state;
    lua::sram::SramClass _module;
};

// The memory as at a first start.
void freshMemory() {
    board::XMemory& memory = board::XMemory::instance();
    {
        board::XMemoryLock hold(false);
        std::memset(memory.image(), 0, board::XMemory::kImageSize);
    }
    memory.checkImage();
}

void measure(benchmark::State& state, const std::string& step) {
    SramLuaState lua(step);
    std::vector<double> ns(kCalls);
    for (auto _ : state) {
        for (double& one : ns) {
            const auto start = std::chrono::steady_clock::now();
            lua.step();
            one = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        }
    }
    std::sort(ns.begin(), ns.end());
    state.counters["p50_ns"] = ns[kCalls / 2];
    state.counters["p99_ns"] = ns[kCalls * 99 / 100];
}

void BM_IncCreditInMemory(benchmark::State& state) {
    freshMemory();
    measure(state, "sram.incCredit(1, sram.CreditFrom.coin_a)");
}
BENCHMARK(BM_IncCreditInMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GetBonus(benchmark::State& state) {
    freshMemory();
    measure(state, "sram.getBonus()");
}
BENCHMARK(BM_GetBonus)->Iterations(1)->Unit(benchmark::kMillisecond);

// Last: from here on the memory keeps the image in a file, in a folder that
// is gone when the benchmark ends.
void BM_IncCreditWithImageFile(benchmark::State& state) {
    char folder[] = "/tmp/sram_bench_XXXXXX";
    if (!mkdtemp(folder))
        throw std::runtime_error("no temporary folder");
    freshMemory();
    board::XMemory::instance().openStorage(std::string(folder) + "/", base::defaultSlotFileParams());
    measure(state, "sram.incCredit(1, sram.CreditFrom.coin_a)");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_IncCreditWithImageFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
