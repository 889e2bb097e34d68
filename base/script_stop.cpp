#include "base/script_stop.h"

#include <atomic>

namespace base::script_stop {
namespace {

enum Phase : int {
    kRunning = 0,
    kRequested = 1,  // scripts are ended
    kTaken = 2,      // the host ends in order; scripts run normally
    kEnding = 3,     // the host ends without a stop
};

// Written by a signal handler: only a lock-free atomic is safe there.
std::atomic<int> phase{kRunning};
static_assert(std::atomic<int>::is_always_lock_free);

void checkStop(lua_State* L, lua_Debug*) {
    if (phase.load(std::memory_order_relaxed) == kRequested) {
        // From now on at every instruction: a loop that catches errors
        // (while true do pcall(f) end) meets the error outside its pcall.
        lua_sethook(L, &checkStop, LUA_MASKCOUNT, 1);
        luaL_error(L, "%s", kStopMessage);
        return;
    }
    if (lua_gethookcount(L) != kCheckInterval)
        lua_sethook(L, &checkStop, LUA_MASKCOUNT, kCheckInterval);
}

}  // namespace

bool request() noexcept {
    int expected = kRunning;
    return phase.compare_exchange_strong(expected, kRequested);
}

bool requested() noexcept {
    const int now = phase.load();
    return now == kRequested || now == kTaken;
}

bool take() noexcept {
    int expected = kRequested;
    return phase.compare_exchange_strong(expected, kTaken);
}

void beginEnding() noexcept {
    int expected = kRunning;
    phase.compare_exchange_strong(expected, kEnding);
}

void watch(lua_State* L) { lua_sethook(L, &checkStop, LUA_MASKCOUNT, kCheckInterval); }

bool isWatching(lua_State* L) { return lua_gethook(L) == &checkStop; }

void clear() noexcept { phase.store(kRunning); }

}  // namespace base::script_stop
