#include "lua/core/main_entry.h"

#include <lua.hpp>

#include "lua/kit/lua_exception.h"
#include "lua/world/lua_context.h"
#include "lua/world/script_error_handlers.h"

namespace lua::core {

void callMainEntry(luaUnit::LuaContext& world, const std::string& name) {
    lua_State* L = world.state();
    const int top = lua_gettop(L);
    world.runFile("/system/main.lua", true);
    const int entry = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, &luaUnit::tracebackHandler);
    const int handler = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, entry);
    lua_pushlstring(L, name.data(), name.size());
    const bool failed = lua_pcall(L, 1, 0, handler) != LUA_OK;
    if (failed) {
        LuaIntf::LuaException error(L);
        lua_settop(L, top);
        luaL_unref(L, LUA_REGISTRYINDEX, entry);
        throw error;
    }
    lua_settop(L, top);
    luaL_unref(L, LUA_REGISTRYINDEX, entry);
}

}  // namespace lua::core
