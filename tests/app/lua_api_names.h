#pragma once
// The names a script can reach in a Lua state, as tests/app/lua_api/
// walk_names.lua finds them, and those of them that plain Lua 5.4 does not
// provide: a name plain Lua has is the host's own only where the host put
// another function or value in its place (math.random, package.searchers[1]).
#include <lua.hpp>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/source_dir.h"

namespace lua_api_check {

struct ReachedName {
    std::string kind;
    std::string signature;
    // For a table of kind "constants": its members' names, without the path.
    std::vector<std::string> members;
};

// The walk's argument: the address of a C function as a text, else nil.
// Lua's own text of a function names the closure, which differs between
// states for the library functions that hold upvalues (require, math.random).
inline int addressOfCFunction(lua_State* L) {
    if (lua_CFunction f = lua_tocfunction(L, 1)) {
        lua_pushfstring(L, "C function %p", reinterpret_cast<void*>(f));
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

// Name -> what the walk found; std::runtime_error when the walk fails.
inline std::map<std::string, ReachedName> reachedNames(lua_State* L) {
    const std::filesystem::path path = test_support::sourceDir() / "tests" / "app" / "lua_api" / "walk_names.lua";
    const int top = lua_gettop(L);
    bool walked = luaL_loadfile(L, path.string().c_str()) == LUA_OK;
    if (walked) {
        lua_pushcfunction(L, &addressOfCFunction);
        walked = lua_pcall(L, 1, 1, 0) == LUA_OK;
    }
    if (!walked) {
        const std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "not a text";
        lua_settop(L, top);
        throw std::runtime_error("the name walk failed: " + message);
    }
    std::map<std::string, ReachedName> names;
    const lua_Integer count = luaL_len(L, -1);
    for (lua_Integer i = 1; i <= count; ++i) {
        lua_geti(L, -1, i);
        std::string fields[3];
        for (int f = 0; f < 3; ++f) {
            lua_geti(L, -1 - f, f + 1);
        }
        // A signature holds the value's text whole: a string constant may
        // hold NUL bytes ("[\0-\x7F…" of utf8.charpattern).
        for (int f = 0; f < 3; ++f) {
            size_t length = 0;
            const char* text = lua_tolstring(L, -3 + f, &length);
            fields[f].assign(text, length);
        }
        lua_pop(L, 3);
        std::vector<std::string> members;
        if (lua_geti(L, -1, 5) == LUA_TTABLE) {
            const lua_Integer memberCount = luaL_len(L, -1);
            for (lua_Integer m = 1; m <= memberCount; ++m) {
                lua_geti(L, -1, m);
                lua_geti(L, -1, 1);
                const std::string member = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
                members.push_back(member.substr(std::min(member.size(), fields[0].size() + 1)));
                lua_pop(L, 2);
            }
        }
        lua_pop(L, 2);
        names[fields[0]] = {fields[1], fields[2], std::move(members)};
    }
    lua_settop(L, top);
    return names;
}

// The names of a plain Lua 5.4 state with its standard libraries.
inline std::map<std::string, ReachedName> plainLuaNames() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    try {
        std::map<std::string, ReachedName> names = reachedNames(L);
        lua_close(L);
        return names;
    } catch (...) {
        lua_close(L);
        throw;
    }
}

// The names of `world` that plain Lua does not give the same way.
inline std::map<std::string, ReachedName> hostNames(lua_State* world,
                                                    const std::map<std::string, ReachedName>& plain) {
    std::map<std::string, ReachedName> names;
    for (const auto& [name, reached] : reachedNames(world)) {
        const auto own = plain.find(name);
        if (own == plain.end() || own->second.signature != reached.signature || own->second.kind != reached.kind)
            names[name] = reached;
    }
    return names;
}

}  // namespace lua_api_check
