// What one booking costs the disk: a script's bill, bet and win
// (sram.incCredit / decCredit) on the file-mode image, counted in the
// system's flushes (fsync, fdatasync) and renames per booking, and timed
// per booking with every flush made slower by FLUSH_DELAY_MS (default 0,
// the disk as it is), as on a disk that takes long to flush. The program
// defines the C library's flush and rename calls itself, so that every
// caller in the process is counted, and passes each on to the system.
// BENCH_DIR names the disk's folder (default /var/tmp).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <lua.hpp>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/params_settings.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "lua/sram/sram_lua.h"

namespace {

std::atomic<long> flushes{0};
std::atomic<long> renames{0};

void slowFlush() {
    static const long delayMs = [] {
        const char* text = std::getenv("FLUSH_DELAY_MS");
        return text ? std::atol(text) : 0L;
    }();
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
}

template <class Call>
Call next(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    ++flushes;
    slowFlush();
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    ++flushes;
    slowFlush();
    return static_cast<int>(::syscall(SYS_fdatasync, fd));
}

extern "C" int rename(const char* from, const char* to) {
    ++renames;
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    ++renames;
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(fromFolder, from, toFolder, to);
}

namespace {

std::string benchFolder() {
    const char* dir = std::getenv("BENCH_DIR");
    std::string pattern = std::string(dir ? dir : "/var/tmp") + "/booking-flushes-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed in " + pattern);
    return pattern + "/";
}

// A Lua state with sram, whose global step() books once.
class SramScript {
public:
    explicit SramScript(const std::string& step) : _state(luaL_newstate()) {
        luaL_openlibs(_state);
        _module.state = _state;
        _module.init();
        if (luaL_dostring(_state, ("function step() return " + step + " end").c_str()) != LUA_OK)
            throw std::runtime_error(lua_tostring(_state, -1));
    }
    ~SramScript() { lua_close(_state); }

    bool step() {
        lua_getglobal(_state, "step");
        if (lua_pcall(_state, 0, 1, 0) != LUA_OK)
            throw std::runtime_error(lua_tostring(_state, -1));
        const bool booked = lua_toboolean(_state, -1);
        lua_pop(_state, 1);
        return booked;
    }

private:
    lua_State* _state;
    lua::sram::SramClass _module;
};

// The memory as at a first start, its image kept in a file of a folder of
// its own, once for the program (the memory is the process's one), removed
// at the end.
class MemoryOnDisk {
public:
    MemoryOnDisk() : _folder(benchFolder()) {
        board::XMemory& memory = board::XMemory::instance();
        {
            board::XMemoryLock hold(false);
            std::memset(memory.image(), 0, board::XMemory::kImageSize);
        }
        memory.checkImage();
        memory.openStorage(_folder, base::defaultSlotFileParams());
    }
    ~MemoryOnDisk() { std::filesystem::remove_all(_folder); }

private:
    std::string _folder;
};

// Bookings of one kind, `step` being one script call that books once (and
// may ask what queries a game asks between its bookings).
void measureBookings(benchmark::State& state, const std::string& step, int bookingsPerStep) {
    static MemoryOnDisk memory;
    SramScript credit("sram.incCredit(100000, sram.CreditFrom.bill)");
    if (!credit.step())
        state.SkipWithError("the credit for the bets was refused");
    SramScript booking(step);
    const long flushesBefore = flushes.load();
    const long renamesBefore = renames.load();
    long steps = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!booking.step())
            state.SkipWithError("booking refused");
        ++steps;
    }
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    const double bookings = static_cast<double>(steps * bookingsPerStep);
    state.counters["flushes_per_booking"] = static_cast<double>(flushes.load() - flushesBefore) / bookings;
    state.counters["renames_per_booking"] = static_cast<double>(renames.load() - renamesBefore) / bookings;
    state.counters["ms_per_booking"] = took / bookings;
}

void BM_Bill(benchmark::State& state) { measureBookings(state, "sram.incCredit(5, sram.CreditFrom.bill)", 1); }
BENCHMARK(BM_Bill)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Bet(benchmark::State& state) { measureBookings(state, "sram.decCredit(1, sram.CreditFrom.bet)", 1); }
BENCHMARK(BM_Bet)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Win(benchmark::State& state) { measureBookings(state, "sram.incCredit(2, sram.CreditFrom.win)", 1); }
BENCHMARK(BM_Win)->UseRealTime()->Unit(benchmark::kMillisecond);

// A round as a game plays it: the bet, the queries a frame asks, the win.
void BM_RoundWithQueries(benchmark::State& state) {
    measureBookings(state,
                    "sram.decCredit(1, sram.CreditFrom.bet) and sram.getCredit() ~= nil and "
                    "sram.getErrorState() ~= nil and sram.incCredit(2, sram.CreditFrom.win)",
                    2);
}
BENCHMARK(BM_RoundWithQueries)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
