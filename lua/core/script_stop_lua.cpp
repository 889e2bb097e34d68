#include "lua/core/script_stop_lua.h"

#include <lua.hpp>

#include <cstring>

#include "base/script_stop.h"
#include "lua/core/coroutine_argument.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace {

// Calls the running coroutine's hook function (kept with the carried hook)
// with the event's name and line, nil where there is none, as the library's
// hook does.
void callScriptHook(lua_State* L, lua_Debug* event) {
    static const char* const names[] = {"call", "return", "line", "count", "tail call"};
    if (base::script_stop::pushCarriedHook(L, L).hook != &callScriptHook || !lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, names[event->event]);
    if (event->currentline >= 0)
        lua_pushinteger(L, event->currentline);
    else
        lua_pushnil(L);
    lua_call(L, 2, 0);
}

int maskOf(const char* letters) {
    int mask = 0;
    if (std::strchr(letters, 'c'))
        mask |= LUA_MASKCALL;
    if (std::strchr(letters, 'r'))
        mask |= LUA_MASKRET;
    if (std::strchr(letters, 'l'))
        mask |= LUA_MASKLINE;
    return mask;
}

// debug.sethook([co,] [f, mask [, count]]), the library's call: the hook is
// carried by the stop check, which stays on the coroutine.
int setHook(lua_State* L) {
    int shift = 0;
    lua_State* target = coroutineArgument(L, shift);
    if (lua_isnoneornil(L, shift + 1)) {
        base::script_stop::carryHook(L, target, nullptr, 0, 0, 0);
        return 0;
    }
    const char* letters = luaL_checkstring(L, shift + 2);
    luaL_checktype(L, shift + 1, LUA_TFUNCTION);
    const int count = static_cast<int>(luaL_optinteger(L, shift + 3, 0));
    base::script_stop::carryHook(L, target, &callScriptHook, maskOf(letters), count, shift + 1);
    return 0;
}

// debug.gethook([co]): the script's own hook function, mask and count, or
// fail when the coroutine has none; the stop check is not the script's.
int getHook(lua_State* L) {
    int shift = 0;
    lua_State* target = coroutineArgument(L, shift);
    const base::script_stop::CarriedHook carried = base::script_stop::pushCarriedHook(L, target);
    if (carried.hook != &callScriptHook) {
        lua_pop(L, 1);
        luaL_pushfail(L);
        return 1;
    }
    char letters[4] = {};
    int length = 0;
    if (carried.mask & LUA_MASKCALL)
        letters[length++] = 'c';
    if (carried.mask & LUA_MASKRET)
        letters[length++] = 'r';
    if (carried.mask & LUA_MASKLINE)
        letters[length++] = 'l';
    lua_pushstring(L, letters);
    lua_pushinteger(L, carried.count);
    return 3;
}

}  // namespace

void installStopCheck(luaUnit::LuaContext& context) {
    lua_State* L = context.state();
    base::script_stop::watch(L);
    const LuaIntf::LuaRef debug = LuaIntf::LuaRef::globals(L).rawget("debug");
    if (!debug.isTable())
        return;
    debug.rawsetFunction("sethook", &setHook);
    debug.rawsetFunction("gethook", &getHook);
}

}  // namespace lua::core
