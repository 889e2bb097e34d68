#pragma once
// How long a world's thread waits for a lock that another thread's script
// holds (the shared store's, a flat-memory image's) before its access is
// refused with a Lua error. The main world waits kMainWorldLockWait, so that
// a script thread looping under a lock costs it an error and not its frames
// for good; the bound is well past any ordinary hold, a save that waits for
// a slow disk under the lock included (1-80 ms a save in one trial, some
// hundreds of milliseconds on a card that is busy), so that a thread saving
// its image never makes the main world's accesses raise. A script thread
// waits as long as it takes. A script changes its own world's
// bound with setLockWait (oxy.share's, oxy.flat_memory's).
#include <lua.hpp>

#include <chrono>
#include <optional>

namespace luaUnit {

inline constexpr std::chrono::milliseconds kMainWorldLockWait{2000};

// The bound a world of `mask` starts with: kMainWorldLockWait for the main
// world, none for the others.
std::optional<std::chrono::milliseconds> startingLockWait(unsigned mask);

// The argument of setLockWait at `index`: whole milliseconds, 0 or more; nil,
// false, nothing or a wait longer than the clock can add up: no bound.
// Anything else raises Lua's argument error.
std::optional<std::chrono::milliseconds> lockWaitArgument(lua_State* L, int index);

}  // namespace luaUnit
