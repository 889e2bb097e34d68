// The terminal's side of the JSON comparison (bench/compare_json): runs a Lua
// script on a state with a script world's block arena and generational
// collector, as a game's script runs, with the script API's JSON functions as oxy.utils.toJSON and
// oxy.utils.fromJSON, the very C functions the bindings register; or, with
// "floor" first, the same state with the floor's two functions in their
// place (bench/json_floor.h).
//
//   json_peer_side [floor] <script.lua> [arguments...]
#include <cstdio>
#include <cstring>

#include <lua.hpp>

#include "bench/json_floor.h"
#include "lua/script/json_lua.h"
#include "lua/world/lua_block_arena.h"

int main(int argc, char** argv) {
    const bool floor = argc > 1 && std::strcmp(argv[1], "floor") == 0;
    if (floor) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [floor] <script.lua> [arguments...]\n", argv[0]);
        return 2;
    }
    lua_State* L = luaUnit::newPooledLuaState();
    if (!L)
        return 1;
    // The collector a world runs.
    lua_gc(L, LUA_GCGEN, 0, 0);
    luaL_openlibs(L);
    lua_newtable(L);
    lua_newtable(L);
    if (floor) {
        bench_json::setFloorFunctions(L);
    } else {
        lua_pushcfunction(L, &qm2::luaToJSON);
        lua_setfield(L, -2, "toJSON");
        lua_pushcfunction(L, &qm2::luaFromJSON);
        lua_setfield(L, -2, "fromJSON");
    }
    lua_setfield(L, -2, "utils");
    lua_setglobal(L, "oxy");
    lua_newtable(L);
    for (int i = 2; i < argc; ++i) {
        lua_pushstring(L, argv[i]);
        lua_rawseti(L, -2, i - 1);
    }
    lua_setglobal(L, "arg");
    const bool ok = luaL_dofile(L, argv[1]) == LUA_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    lua_close(L);
    return ok ? 0 : 1;
}
