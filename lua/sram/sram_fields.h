#pragma once
// The fields of the tables sram hands out: t[name] = value on the table on
// top of the stack.
#include <lua.hpp>

namespace lua::sram {

inline void setIntegerField(lua_State* L, const char* name, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

inline void setNumberField(lua_State* L, const char* name, lua_Number value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

}  // namespace lua::sram
