#include "lua/world/lock_wait.h"

#include <chrono>

#include "lua/world/lua_class_registry.h"

namespace luaUnit {

std::optional<std::chrono::milliseconds> startingLockWait(unsigned mask) {
    if ((mask & kMainWorldMask) != 0)
        return kMainWorldLockWait;
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> lockWaitArgument(lua_State* L, int index) {
    if (lua_isnoneornil(L, index) || (lua_isboolean(L, index) && !lua_toboolean(L, index)))
        return std::nullopt;
    const lua_Integer milliseconds = luaL_checkinteger(L, index);
    luaL_argcheck(L, milliseconds >= 0, index, "a wait of 0 ms or more expected");
    // A timed lock adds its bound to the clock's time in nanoseconds: a bound
    // past what that sum holds (some 146 years) would wrap round to a time
    // long gone. Such a wait is as long as it takes.
    constexpr lua_Integer kLongestBound =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::duration::max()).count() / 2;
    if (milliseconds > kLongestBound)
        return std::nullopt;
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace luaUnit
