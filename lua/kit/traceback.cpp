/*
 * Turns a string or number error value into one with a traceback, falling back to the bare value
 * wherever a step fails.
 */
#include "lua/kit/traceback.h"

#include "lua/kit/protected_call.h"

namespace LuaIntf {

int tracebackHandler(lua_State* L) {
    const int type = lua_type(L, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return 1;
    if (lua_getglobal(L, "debug") != LUA_TTABLE) {
        lua_pop(L, 1);
        return 1;
    }
    if (lua_getfield(L, -1, "traceback") != LUA_TFUNCTION) {
        lua_pop(L, 2);
        return 1;
    }
    lua_pushvalue(L, 1);
    if (protectedCall(L, 1, 1, nullptr) != LUA_OK) {
        lua_pop(L, 2);
        // Leaves the error value alone on the stack as the result.
        lua_settop(L, 1);
    }
    return 1;
}

}  // namespace LuaIntf
