#pragma once
// The operator's stop as the scripts see it. A stop request (made from a
// signal handler, or by a script's os.exit) ends whatever script is running
// with a Lua error, through a count hook on every Lua state that is watched,
// until the host has taken the request and is ending in order; from then on
// scripts run normally again, so that the release can call into them.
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

// What asked for the stop.
enum class Cause : int {
    Terminate = 0,   // the operator's SIGTERM
    Interrupt = 1,   // the operator's SIGINT, which the frame loop could not take as a quit
    ScriptExit = 2,  // a script's os.exit
};

// What the script sees when it is ended, by the cause of the stop.
constexpr const char* kStopMessage = "script stopped: the process is ending (SIGTERM)";
constexpr const char* kInterruptMessage = "script stopped: the process is ending (SIGINT)";
constexpr const char* kExitMessage = "script stopped: the process is ending (os.exit)";
const char* stopMessage(Cause cause) noexcept;

// Async-signal-safe (one lock-free atomic, and the notice below). True for
// the call that raised the request; false when a stop is already under way or
// the host is ending anyway. Only the request that raised the stop sets its
// cause and exit code (the low 8 bits, as the process's exit status keeps).
bool request(Cause cause = Cause::Terminate, int exitCode = 0) noexcept;

// True once a stop has been requested (also after it was taken).
bool requested() noexcept;
// The cause and exit code of the stop requested (Terminate and 0 while none is).
Cause cause() noexcept;
int exitCode() noexcept;

// Called by the request that raised the stop, on whatever thread or in
// whatever signal handler made it: the notice must be async-signal-safe
// itself. None by default.
void setRequestNotice(void (*notice)() noexcept) noexcept;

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

// Ends the calling script now with the stop's message: the state checks at
// every instruction from here on, so that a pcall around the caller gives
// back nothing the script can go on with while the stop is pending (or while
// the state's own stop holds). Called from a C function; does not return.
[[noreturn]] void endScript(lua_State* L);

// Back to the state of process start (for tests).
void clear() noexcept;

}  // namespace base::script_stop
