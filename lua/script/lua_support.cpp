#include "lua/script/lua_support.h"

#include <cstdlib>

#include "lua/kit/meta_functions.h"

namespace script_lua {
namespace {

// Upvalue 1: the constants table; upvalue 2: the type text of the guarded table.
int refuseAssignment(lua_State* L) {
    const char* typeText = lua_tostring(L, lua_upvalueindex(2));
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    bool isConstant = !lua_isnil(L, -1);
    lua_pop(L, 1);
    const char* name = luaL_tolstring(L, 2, nullptr);
    if (isConstant)
        return luaL_error(L, "property '%s.%s' is read-only", typeText, name);
    return luaL_error(L, "property '%s.%s' is not found or not writable", typeText, name);
}

// __pairs: the table's own fields and, upvalue 1, its constants, with their
// values, in a plain table made for the walk; a field hides a constant of
// the same name, as a read finds the field first.
int listNames(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    lua_pushcfunction(L, &LuaIntf::detail::nextName);
    lua_newtable(L);
    const int names = lua_gettop(L);
    for (const int from : {lua_upvalueindex(1), 1}) {
        lua_pushnil(L);
        while (lua_next(L, from)) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, names);
        }
    }
    lua_pushnil(L);
    return 3;
}

}  // namespace

void setReadOnlyConstants(lua_State* L, int table, const char* typeText, const Constant* constants, size_t count,
                          lua_CFunction call) {
    table = lua_absindex(L, table);
    lua_createtable(L, 0, static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
        lua_pushinteger(L, constants[i].value);
        lua_setfield(L, -2, constants[i].name);
    }
    int values = lua_gettop(L);
    lua_createtable(L, 0, 2);
    lua_pushvalue(L, values);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, values);
    lua_pushstring(L, typeText);
    lua_pushcclosure(L, refuseAssignment, 2);
    lua_setfield(L, -2, "__newindex");
    lua_pushvalue(L, values);
    lua_pushcclosure(L, listNames, 1);
    lua_setfield(L, -2, "__pairs");
    if (call) {
        lua_pushcfunction(L, call);
        lua_setfield(L, -2, "__call");
    }
    lua_setmetatable(L, table);
    lua_pop(L, 1);
}

}  // namespace script_lua
