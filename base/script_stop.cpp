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

// The registry slot of a state's own stop (a light userdata of its test).
char ownStopKey = 0;

bool ownStopAsked(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &ownStopKey);
    const auto* stopped = static_cast<const std::function<bool()>*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stopped && (*stopped)();
}

void checkStop(lua_State* L, lua_Debug*) {
    const bool operatorStop = phase.load(std::memory_order_relaxed) == kRequested;
    if (operatorStop || ownStopAsked(L)) {
        // From now on at every instruction: a loop that catches errors
        // (while true do pcall(f) end) meets the error outside its pcall.
        lua_sethook(L, &checkStop, LUA_MASKCOUNT, 1);
        luaL_error(L, "%s", operatorStop ? kStopMessage : kOwnStopMessage);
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

void watchOwnStop(lua_State* L, const std::function<bool()>* stopped) {
    lua_pushlightuserdata(L, const_cast<std::function<bool()>*>(stopped));
    lua_rawsetp(L, LUA_REGISTRYINDEX, &ownStopKey);
    watch(L);
}

bool isWatching(lua_State* L) { return lua_gethook(L) == &checkStop; }

void clear() noexcept { phase.store(kRunning); }

}  // namespace base::script_stop
