#include "lua/world/lock_wait.h"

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
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace luaUnit
