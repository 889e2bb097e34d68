#include "lua/kit/raw_api.h"

#include <climits>
#include <cstdlib>

namespace LuaIntf {

void raiseText(lua_State* L, ErrorAt at, const std::string& text) {
    if (at == ErrorAt::CallerPosition) {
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
    luaL_argcheck(L, value >= INT_MIN && value <= INT_MAX, index, "out of range");
    return int(value);
}

void pushStringOrNil(lua_State* L, const char* text) {
    if (text)
        lua_pushstring(L, text);
    else
        lua_pushnil(L);
}

}  // namespace LuaIntf
