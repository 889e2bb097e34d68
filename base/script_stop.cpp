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

// The phase in the low two bits, the cause in the next two and the exit code
// in the second byte: one word, so that the request that raises the stop sets
// all three at once. Written by a signal handler: only a lock-free atomic is
// safe there.
constexpr int kPhaseMask = 3;
constexpr int kCauseShift = 2;
constexpr int kCodeShift = 8;
std::atomic<int> state{kRunning};
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<void (*)() noexcept> requestNotice{nullptr};
static_assert(std::atomic<void (*)() noexcept>::is_always_lock_free);

int phaseOf(int word) { return word & kPhaseMask; }
int phase() { return phaseOf(state.load()); }
Cause causeOf(int word) { return static_cast<Cause>((word >> kCauseShift) & 3); }

// Moves the phase from `from` to `to`, keeping the cause and the code.
bool advance(int from, int to) {
    int word = state.load();
    while (phaseOf(word) == from)
        if (state.compare_exchange_weak(word, (word & ~kPhaseMask) | to))
            return true;
    return false;
}

// The registry slot of a state's own stop (a light userdata of its test).
char ownStopKey = 0;

bool ownStopAsked(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &ownStopKey);
    const auto* stopped = static_cast<const std::function<bool()>*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return stopped && (*stopped)();
}

void checkStop(lua_State* L, lua_Debug*) {
    const int word = state.load(std::memory_order_relaxed);
    const bool operatorStop = phaseOf(word) == kRequested;
    if (operatorStop || ownStopAsked(L)) {
        // From now on at every instruction: a loop that catches errors
        // (while true do pcall(f) end) meets the error outside its pcall.
        lua_sethook(L, &checkStop, LUA_MASKCOUNT, 1);
        luaL_error(L, "%s", operatorStop ? stopMessage(causeOf(word)) : kOwnStopMessage);
        return;
    }
    if (lua_gethookcount(L) != kCheckInterval)
        lua_sethook(L, &checkStop, LUA_MASKCOUNT, kCheckInterval);
}

}  // namespace

const char* stopMessage(Cause cause) noexcept {
    switch (cause) {
        case Cause::Interrupt:
            return kInterruptMessage;
        case Cause::ScriptExit:
            return kExitMessage;
        case Cause::Terminate:
            break;
    }
    return kStopMessage;
}

bool request(Cause cause, int exitCode) noexcept {
    int expected = kRunning;
    const int word = kRequested | (static_cast<int>(cause) << kCauseShift) | ((exitCode & 0xFF) << kCodeShift);
    if (!state.compare_exchange_strong(expected, word))
        return false;
    if (void (*notice)() noexcept = requestNotice.load())
        notice();
    return true;
}

bool requested() noexcept {
    const int now = phase();
    return now == kRequested || now == kTaken;
}

Cause cause() noexcept { return requested() ? causeOf(state.load()) : Cause::Terminate; }

int exitCode() noexcept { return requested() ? (state.load() >> kCodeShift) & 0xFF : 0; }

void setRequestNotice(void (*notice)() noexcept) noexcept { requestNotice.store(notice); }

bool take() noexcept { return advance(kRequested, kTaken); }

void beginEnding() noexcept { advance(kRunning, kEnding); }

void watch(lua_State* L) { lua_sethook(L, &checkStop, LUA_MASKCOUNT, kCheckInterval); }

void watchOwnStop(lua_State* L, const std::function<bool()>* stopped) {
    lua_pushlightuserdata(L, const_cast<std::function<bool()>*>(stopped));
    lua_rawsetp(L, LUA_REGISTRYINDEX, &ownStopKey);
    watch(L);
}

bool isWatching(lua_State* L) { return lua_gethook(L) == &checkStop; }

void endScript(lua_State* L) {
    lua_sethook(L, &checkStop, LUA_MASKCOUNT, 1);
    // The coroutine that resumed this one goes on where the resume returns:
    // the state's main coroutine checks at once too, unless a script's own
    // hook stands there.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    if (main && main != L && (!lua_gethook(main) || isWatching(main)))
        lua_sethook(main, &checkStop, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", requested() ? stopMessage(cause()) : kExitMessage);
    __builtin_unreachable();
}

void clear() noexcept { state.store(kRunning); }

}  // namespace base::script_stop
