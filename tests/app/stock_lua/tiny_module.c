/* A C module as a script would bring one: opened by package.loadlib or
   require, against Lua's C interface. */
#include <lauxlib.h>
#include <lua.h>

int luaopen_tiny_module(lua_State* L) {
    lua_createtable(L, 0, 1);
    lua_pushinteger(L, 42);
    lua_setfield(L, -2, "answer");
    return 1;
}
