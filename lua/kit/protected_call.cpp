/*
 * Wraps lua_pcall so that the handler's stack slot is gone again on success and failure alike.
 */
#include "lua/kit/protected_call.h"

namespace LuaIntf {

int protectedCall(lua_State* L, int arguments, int results, lua_CFunction handler) {
    if (!handler)
        return lua_pcall(L, arguments, results, 0);
    // With a top of 5 and 2 arguments this is 3: the handler goes in there and moves the function
    // to 4.
    const int function = lua_gettop(L) - arguments;
    lua_pushcfunction(L, handler);
    lua_insert(L, function);
    const int status = lua_pcall(L, arguments, results, function);
    lua_remove(L, function);
    return status;
}

int callNative(lua_State* L, lua_CFunction body, void* data, int results) {
    lua_pushcfunction(L, body);
    lua_pushlightuserdata(L, data);
    return protectedCall(L, 1, results, nullptr);
}

}  // namespace LuaIntf
