#pragma once
// The Lua states the stop ends (base/script_stop.h), one entry for each
// watched state, that a signal handler or any thread walks to arm the stop
// check while the states run on threads of their own. An entry names the
// coroutines in which the state's Lua code may be running at that moment:
// the main one, the one a resume runs now (script_stop_coroutines.cpp) and
// the one the host's native calls go to. Arming sets the check at every
// instruction on each of them: Lua allows lua_sethook to be called
// asynchronously (its own interpreter calls it from its SIGINT handler),
// and its interpreter looks at the hook again at every backward jump and
// every call, so a running loop meets the check at once.
//
// Entries are never freed, only taken again by a new state: a handler that
// walks the list never meets freed memory. A coroutine that an entry stops
// naming (a resume that returns, a new call coroutine, the state's close)
// is not let go until no arm that may have read it is under way; arms are
// a few stores each.
#include <lua.hpp>

#include <atomic>

namespace base::script_stop {

struct Watched {
    std::atomic<bool> taken{true};
    // Null once the state has closed: the entry arms nothing.
    std::atomic<lua_State*> main{nullptr};
    std::atomic<lua_State*> running{nullptr};
    std::atomic<lua_State*> called{nullptr};
    // The state's own stop (watchOwnStop), and whether it has been armed.
    std::atomic<const void*> ownStop{nullptr};
    std::atomic<bool> ownStopArmed{false};
    // A report of where the state's scripts stand (askWhere), not yet
    // given: its reason and the frame mark it was asked in (0: none); and
    // the mark of the last one given.
    std::atomic<const char*> whereReason{nullptr};
    std::atomic<unsigned> whereAsked{0};
    std::atomic<unsigned> whereTold{0};
    // The arms under way that may still use what the entry names.
    std::atomic<int> arming{0};
    Watched* next = nullptr;  // set before the entry is in the list
};

// A free entry, or a new one, for the state; it names `main` alone.
Watched& takeWatched(lua_State* main);
// The state closes: the entry names nothing and is free again.
void releaseWatched(Watched& entry);
// Names `with` in `slot` of the entry, once no arm can reach what it named.
void replaceWatched(Watched& entry, std::atomic<lua_State*>& slot, lua_State* with);

// Async-signal-safe: lock-free atomics and lua_sethook.
void armWatched(Watched& entry);
void armAllWatched();
void armOwnStopWatched(const void* ownStop);
// Asks the entry that names `main` for a report of where it stands, in the
// frame of `mark`, and arms it. Lock-free.
void askWhereWatched(lua_State* main, const char* reason, unsigned mark);
// Whether the entry that names `main` told where it stood in the frame of `mark`.
bool toldWhereWatched(lua_State* main, unsigned mark);

// Sets the check at every instruction on the coroutine, unless a hook that
// is not the check's stands there (the parameter store's debug.sethook).
// Async-signal-safe (script_stop.cpp).
void armState(lua_State* L);
// Whether the state's coroutines are to be armed as they run: the
// operator's stop is pending, or the state's own stop has been armed
// (script_stop.cpp).
bool armsFor(const Watched& entry);
// The state's entry, null when it is not watched (script_stop.cpp).
Watched* watchedOf(lua_State* L);

// On the state's thread, inside the check (script_stop_where.cpp): gives
// the report the entry was asked for, if it was asked in the frame still
// running, as one warning line with the traceback of the coroutine L.
void tellWhereIfAsked(lua_State* L, Watched& entry);
// The operator's stop first ends a script of the state: when the state
// told where it stood in the frame still running (a frame past its bound),
// the stop says where it ends it too.
void tellWhereStopped(lua_State* L, Watched& entry, const char* message);

}  // namespace base::script_stop
