#include "lua/core/script_stop_lua.h"

#include <lua.hpp>

#include "base/script_stop.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace {

// The library's debug.sethook, kept where scripts cannot reach it.
char librarySetHookKey = 0;

int setHookKeepingStop(lua_State* L) {
    lua_State* target = lua_type(L, 1) == LUA_TTHREAD ? lua_tothread(L, 1) : L;
    const int arguments = lua_gettop(L);
    lua_rawgetp(L, LUA_REGISTRYINDEX, &librarySetHookKey);
    lua_insert(L, 1);
    lua_call(L, arguments, 0);
    if (!lua_gethook(target))
        base::script_stop::watch(target);
    return 0;
}

}  // namespace

void installStopCheck(luaUnit::LuaContext& context) {
    lua_State* L = context.state();
    base::script_stop::watch(L);
    const LuaIntf::LuaRef debug = LuaIntf::LuaRef::globals(L).rawget("debug");
    if (!debug.isTable())
        return;
    const LuaIntf::LuaRef library = debug.rawget("sethook");
    if (!library.isFunction())
        return;
    library.push();
    lua_rawsetp(L, LUA_REGISTRYINDEX, &librarySetHookKey);
    debug.rawsetFunction("sethook", &setHookKeepingStop);
}

}  // namespace lua::core
