/*
 * Argument checks, pushes and error raising for C functions; a failed check raises a Lua error and
 * so does not return to its caller. Handler checks run in layers: nil is settled first, then
 * callability, and only then is a reference taken.
 */
#include "lua/kit/raw_api.h"

#include <climits>
#include <cstdlib>

namespace LuaIntf {

void raiseText(lua_State* L, ErrorAt at, const std::string& text) {
    if (at == ErrorAt::CallerPosition) {
        // Pushes an empty string when no position is known, so the concat below has two values
        // either way.
        luaL_where(L, 1);
        lua_pushlstring(L, text.data(), text.size());
        lua_concat(L, 2);
    } else {
        lua_pushlstring(L, text.data(), text.size());
    }
    lua_error(L);
    std::abort();  // lua_error never returns
}

std::string_view checkText(lua_State* L, int index) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, index, &length);
    return {text, length};
}

int checkInt(lua_State* L, int index) {
    const lua_Integer value = luaL_checkinteger(L, index);
    // Compared while still a lua_Integer: with a 32-bit int, 2147483648 is refused before the cast
    // could change it.
    luaL_argcheck(L, value >= INT_MIN && value <= INT_MAX, index, "out of range");
    return int(value);
}

bool isCallable(lua_State* L, int index) {
    // Lua calls the "__call" of a "__call" too; a chain that ends in no
    // function (or goes on and on) is no handler.
    constexpr int kMaxCallChain = 8;
    index = lua_absindex(L, index);
    lua_pushvalue(L, index);
    // Depth 0 tests the value itself, so up to 8 "__call" links are followed; each turn swaps the
    // copy for its handler, keeping one extra slot.
    for (int depth = 0; depth <= kMaxCallChain; ++depth) {
        if (lua_type(L, -1) == LUA_TFUNCTION) {
            lua_pop(L, 1);
            return true;
        }
        if (luaL_getmetafield(L, -1, "__call") == LUA_TNIL) {
            lua_pop(L, 1);
            return false;
        }
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return false;
}

LuaRef checkHandler(lua_State* L, int index) {
    if (!isCallable(L, index))
        luaL_typeerror(L, index, "function");
    return LuaRef::fromStack(L, index);
}

LuaRef optionalHandler(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        return {};
    return checkHandler(L, index);
}

void pushStringOrNil(lua_State* L, const char* text) {
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}

}  // namespace LuaIntf
