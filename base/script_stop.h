#pragma once
// The operator's stop as the scripts see it. A stop request (made from a
// signal handler) ends whatever script is running with a Lua error, through
// a count hook on every Lua state that is watched, until the host has taken
// the request and is ending in order; from then on scripts run normally again,
// so that the release can call into them.
//
// A state has one debug hook per coroutine: a script's own debug.sethook takes
// the place of the stop check on that coroutine while its hook is set. The
// script worlds put the check back when a script removes its hook
// (see lua/core/script_stop_lua.h); the parameter store's state does not.
#include <lua.hpp>

#include <functional>

namespace base::script_stop {

// Lua instructions between two checks of the request while none is pending.
constexpr int kCheckInterval = 4096;
// What the script sees when it is ended.
constexpr const char* kStopMessage = "script stopped: the process is ending (SIGTERM)";

// Async-signal-safe (one lock-free atomic). True for the call that raised the
// request; false when a stop is already under way or the host is ending anyway.
bool request() noexcept;

// True once a stop has been requested (also after it was taken).
bool requested() noexcept;

// The host has left its frame loop for the stop: scripts are no longer ended.
// True for the call that took it.
bool take() noexcept;

// The host is ending without a stop: a request from now on changes nothing.
void beginEnding() noexcept;

// Installs the stop check on the state (replacing any hook of that coroutine).
void watch(lua_State* L);

// A stop of one state's own beside the operator's (a script thread asked to
// end): the check also ends the state's scripts, in every coroutine, while
// `stopped()` answers true, with kOwnStopMessage. `stopped` runs on the
// state's own thread, inside the check; the caller keeps it alive until the
// state is closed. Call on the state's thread, before its scripts run.
constexpr const char* kOwnStopMessage = "script stopped: its thread is stopping";
void watchOwnStop(lua_State* L, const std::function<bool()>* stopped);

// True when the state's hook is the stop check.
bool isWatching(lua_State* L);

// Back to the state of process start (for tests).
void clear() noexcept;

}  // namespace base::script_stop
