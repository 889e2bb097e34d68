#include "lua/core/text_chunks_lua.h"

#include <lua.hpp>

#include "lua/kit/lua_kit.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace {

constexpr const char* kTextOnly = "t";

// The slot load keeps the reader's last piece in, as the library's does.
constexpr int kReaderSlot = 5;

// The pieces of a chunk given as a function: each call's string, until
// nil or an empty string.
const char* readPieces(lua_State* L, void*, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "reader function must return a string");
    lua_replace(L, kReaderSlot);
    return lua_tolstring(L, kReaderSlot, size);
}

// The loaded chunk on top, or fail and the message; `env` (a slot, 0 for
// none) becomes the chunk's first upvalue, as the library sets it.
int loadResult(lua_State* L, int status, int env) {
    if (status != LUA_OK) {
        luaL_pushfail(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env != 0) {
        lua_pushvalue(L, env);
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

// load(chunk [, chunkname [, mode [, env]]]): the library's, text only.
int load(lua_State* L) {
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const int env = lua_isnone(L, 4) ? 0 : 4;
    luaL_optstring(L, 3, kTextOnly);
    int status = LUA_OK;
    if (text) {
        const char* name = luaL_optstring(L, 2, text);
        status = luaL_loadbufferx(L, text, length, name, kTextOnly);
    } else {
        const char* name = luaL_optstring(L, 2, "=(load)");
        luaL_checktype(L, 1, LUA_TFUNCTION);
        lua_settop(L, kReaderSlot);
        status = lua_load(L, &readPieces, nullptr, name, kTextOnly);
    }
    return loadResult(L, status, env);
}

// loadfile([filename [, mode [, env]]]): the library's, text only.
int loadFile(lua_State* L) {
    const char* file = luaL_optstring(L, 1, nullptr);
    luaL_optstring(L, 2, kTextOnly);
    const int env = lua_isnone(L, 3) ? 0 : 3;
    return loadResult(L, luaL_loadfilex(L, file, kTextOnly), env);
}

int doFileResults(lua_State* L, int, lua_KContext) { return lua_gettop(L) - 1; }

// dofile([filename]): the library's, text only.
int doFile(lua_State* L) {
    const char* file = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (luaL_loadfilex(L, file, kTextOnly) != LUA_OK)
        return lua_error(L);
    lua_callk(L, 0, LUA_MULTRET, 0, &doFileResults);
    return doFileResults(L, 0, 0);
}

}  // namespace

void installTextChunks(luaUnit::LuaContext& context) {
    const LuaIntf::LuaRef globals = LuaIntf::LuaRef::globals(context.state());
    globals.rawsetFunction("load", &load);
    globals.rawsetFunction("loadfile", &loadFile);
    globals.rawsetFunction("dofile", &doFile);
}

}  // namespace lua::core
