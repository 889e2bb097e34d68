#pragma once
// The operator's stop as the scripts see it. A stop request (made from a
// signal handler, or by a script's os.exit) ends whatever script is running
// with a Lua error, on every Lua state that is watched, until the host has
// taken the request and is ending in order; from then on scripts run
// normally again, so that the release can call into them.
//
// While no stop is asked a watched state runs with no hook of the stop's:
// Lua's interpreter takes its slow path at every instruction while any
// count hook is set. The request arms the stop check (a count hook at every
// instruction) on every coroutine of every watched state in which Lua code
// may be running (base/script_stop_watched.h), from whatever thread or
// signal handler it is made on; a coroutine resumed later is armed as it is
// resumed (base/script_stop_coroutines.h), and one it creates inherits the
// check.
//
// A state has one debug hook per coroutine, so a hook of the script's own
// rides on the stop check (carryHook below): the check is then the
// coroutine's hook and calls the script's for the events it asked for. The
// script worlds' debug.sethook does that (see lua/core/script_stop_lua.h);
// in the parameter store's state the library's debug.sethook takes the
// place of the check.
#include <lua.hpp>

#include <functional>
#include <string>

namespace base::script_stop {

// What asked for the stop.
enum class Cause : int {
    Terminate = 0,   // the operator's SIGTERM
    Interrupt = 1,   // the operator's SIGINT, which the frame loop could not take as a quit
    ScriptExit = 2,  // a script's os.exit
    HangUp = 3,      // SIGHUP: the session closed, or the operator's kill -HUP
};

// What the script sees when it is ended, by the cause of the stop.
constexpr const char* kStopMessage = "script stopped: the process is ending (SIGTERM)";
constexpr const char* kInterruptMessage = "script stopped: the process is ending (SIGINT)";
constexpr const char* kExitMessage = "script stopped: the process is ending (os.exit)";
constexpr const char* kHangUpMessage = "script stopped: the process is ending (SIGHUP)";
const char* stopMessage(Cause cause) noexcept;

// Async-signal-safe (lock-free atomics, lua_sethook and the notice below):
// arms every watched state. True for the call that raised the request; false when a stop is already under way or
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

// Puts the state among those the stop ends, until it closes; a state
// already watched stays as it is. Its coroutine library's resume, wrap and
// close are replaced by ones that tell the stop which coroutine runs. The
// state's Lua code may run on any one thread at a time.
void watch(lua_State* L);

// A stop of one state's own beside the operator's (a script thread asked to
// end): the check also ends the state's scripts, in every coroutine, while
// `stopped()` answers true, with kOwnStopMessage: armOwnStop(stopped),
// called once `stopped()` has turned true, arms it (watchOwnStop does at
// once when it is true already). `stopped` runs on the state's own thread,
// inside the check; the caller keeps it alive until the state is closed.
// Call on the state's thread, before its scripts run.
constexpr const char* kOwnStopMessage = "script stopped: its thread is stopping";
void watchOwnStop(lua_State* L, const std::function<bool()>* stopped);
// Arms the check of the state watched with `stopped` (none once it has
// closed), from any thread; lock-free.
void armOwnStop(const std::function<bool()>* stopped) noexcept;

// True when the state is watched.
bool isWatching(lua_State* L);

// The coroutine of L's state that the host's native calls go to (null or
// the main coroutine: the main one), so that a stop also arms a call that
// runs in it. The caller keeps it referenced while it is set, and sets the
// next one before it lets it go. Called on the state's thread.
void setCallCoroutine(lua_State* L, lua_State* co);

// Whether `function` is a watched state's coroutine function that resumes
// a coroutine (one whose innermost call it is waits for the one it resumed).
bool resumesCoroutine(lua_CFunction function);

// A hook of the script's own on the coroutine `target`, carried by the stop
// check, which is then its hook: `hook` is called for the events of `mask`
// (LUA_MASKCALL, LUA_MASKRET, LUA_MASKLINE) and after every `count`
// instructions (none when count is not positive), as lua_sethook alone
// would call it. While a stop ends the state's scripts it is not called. A
// null hook, or no event and no count, carries nothing: no hook while no
// stop is pending. The value at `keptIndex` of L's stack is kept with the hook (for
// the hook to find again, pushCarriedHook). `L` is the running coroutine
// that asks, often `target` itself: what is carried lives in its registry,
// and a memory error is its own.
void carryHook(lua_State* L, lua_State* target, lua_Hook hook, int mask, int count, int keptIndex);

// What carryHook left on `target`: its hook (null when none), mask and
// count; the value kept with it is pushed onto L's stack (nil when none).
struct CarriedHook {
    lua_Hook hook = nullptr;
    int mask = 0;
    int count = 0;
};
CarriedHook pushCarriedHook(lua_State* L, lua_State* target);

// Ends the calling script now with the stop's message: the state checks at
// every instruction from here on, so that a pcall around the caller gives
// back nothing the script can go on with while the stop is pending (or while
// the state's own stop holds). Called from a C function; does not return.
[[noreturn]] void endScript(lua_State* L);

// For a native call that may run long without returning to Lua (a pattern
// matcher's search): ends the calling script as the check would, when a
// stop ends L's scripts now (the operator's, os.exit's or the state's own);
// else returns at once. Cheap enough to call every few thousand steps.
void endScriptIfStopping(lua_State* L);

// True when the value at `index` of L's stack is the error with which the
// stop (the check, endScript) ended a script of this state: the mark that a
// failure is the stop's and not the script's, also when a script caught the
// error and raised it again; and once the operator's stop (or os.exit's)
// has ended a script of the state, any failure there, as a native call on
// the way may have raised the stop's error as one of its own. Before that,
// no error of a script's is taken for it.
bool isStopError(lua_State* L, int index);
// The second half of that, for a caller that has only the failure's text:
// the operator's stop (or os.exit's) has ended a script of this state.
bool hasEndedAScript(lua_State* L);

// The line that tells, at info level, that the stop ended a script instead
// of an error: "<what> stop script: <name> ended by the operator's stop" (or
// "... ended by the script's os.exit" when os.exit asked for the stop).
std::string endedLine(const std::string& what, const std::string& name);

// Where the scripts of a state stand while a frame does not return. The
// host's frame watch, on a thread of its own, calls askWhere once a frame
// has run past its bound: the state's next instruction, on the state's own
// thread, writes one warning line, "<reason>; the script stands here:" and
// the traceback of the coroutine that runs; nothing once the frame has
// ended first (frameEnded), nor while no Lua code of the state runs. When
// the operator's stop then ends a script of that state within the same
// frame, it says where it ends it: "<the stop's message>, where the frame
// stood:" and the traceback. Lock-free and cheap: the frame's own thread
// is never held. `reason` lives as long as the process.
void askWhere(lua_State* main, const char* reason);
// The frame has returned (the main thread, once a frame): a report asked
// for it and not yet given is given no more.
void frameEnded() noexcept;
// Whether the state of `main` has given the report asked in the frame that
// runs now (false while it runs no Lua code: a native call that does not
// return). Any thread, lock-free.
bool toldWhere(lua_State* main);

// Back to the state of process start (for tests).
void clear() noexcept;

}  // namespace base::script_stop
