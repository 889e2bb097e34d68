#include "lua/core/debug_guards_lua.h"

#include <lua.hpp>

#include <string_view>

#include "lua/core/coroutine_argument.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace {

// debug.setupvalue(f, up, value): the library's, for a Lua function only.
int setUpvalue(lua_State* L) {
    luaL_checkany(L, 3);
    const int up = static_cast<int>(luaL_checkinteger(L, 2));
    luaL_checktype(L, 1, LUA_TFUNCTION);
    if (lua_iscfunction(L, 1))
        return luaL_argerror(L, 1, "the upvalues of a native function cannot be changed");
    lua_settop(L, 3);
    const char* name = lua_setupvalue(L, 1, up);
    if (!name)
        return 0;
    lua_pushstring(L, name);
    return 1;
}

// debug.setmetatable(value, table): the library's, for anything but a
// native object.
int setMetatable(lua_State* L) {
    const int type = lua_type(L, 2);
    luaL_argexpected(L, type == LUA_TNIL || type == LUA_TTABLE, 2, "nil or table");
    if (lua_type(L, 1) == LUA_TUSERDATA)
        return luaL_argerror(L, 1, "the metatable of a native object cannot be changed");
    lua_settop(L, 2);
    lua_setmetatable(L, 1);
    return 1;
}

// debug.setuservalue(udata, value, n): only native objects have user values.
int setUservalue(lua_State* L) {
    luaL_checktype(L, 1, LUA_TUSERDATA);
    return luaL_argerror(L, 1, "the user values of a native object cannot be changed");
}

// debug.setlocal([co,] level, local, value): the library's, for a Lua
// function's frame only.
int setLocal(lua_State* L) {
    int shift = 0;
    lua_State* target = coroutineArgument(L, shift);
    const int level = static_cast<int>(luaL_checkinteger(L, shift + 1));
    const int local = static_cast<int>(luaL_checkinteger(L, shift + 2));
    lua_Debug frame;
    if (!lua_getstack(target, level, &frame))
        return luaL_argerror(L, shift + 1, "level out of range");
    lua_getinfo(target, "S", &frame);
    if (frame.what[0] == 'C')
        return luaL_argerror(L, shift + 1, "the locals of a native function cannot be changed");
    luaL_checkany(L, shift + 3);
    lua_settop(L, shift + 3);
    if (target != L && !lua_checkstack(target, 1))
        return luaL_error(L, "stack overflow");
    lua_xmove(L, target, 1);
    const char* name = lua_setlocal(target, &frame, local);
    if (!name)
        lua_pop(target, 1);
    lua_pushstring(L, name);
    return 1;
}

// The registry's entry that no script is given: Lua's handles of the C
// libraries it loaded, whose finaliser unloads whatever a table it is
// handed holds.
constexpr const char* kLoadedLibraries = "_CLIBS";

bool isLoadedLibraries(lua_State* L, int key) {
    if (lua_type(L, key) != LUA_TSTRING)
        return false;
    size_t length = 0;
    const char* text = lua_tolstring(L, key, &length);
    return std::string_view(text, length) == kLoadedLibraries;
}

// debug.getregistry(): a new table with the registry's entries.
int getRegistry(lua_State* L) {
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (isLoadedLibraries(L, -2)) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
    return 1;
}

}  // namespace

void installDebugGuards(luaUnit::LuaContext& context) {
    const LuaIntf::LuaRef debug = LuaIntf::LuaRef::globals(context.state()).rawget(LUA_DBLIBNAME);
    if (!debug.isTable())
        return;
    debug.rawsetFunction("setupvalue", &setUpvalue);
    debug.rawsetFunction("setmetatable", &setMetatable);
    debug.rawsetFunction("setuservalue", &setUservalue);
    debug.rawsetFunction("setlocal", &setLocal);
    debug.rawsetFunction("getregistry", &getRegistry);
}

}  // namespace lua::core
