#pragma once
// A real Lua state for tests, with helpers that run a chunk and render its
// results (or its error) as one text, so that cases fit in tables.
#include <lua.hpp>

#include <string>

namespace test_lua {

class State {
public:
    State() : L(luaL_newstate()) { luaL_openlibs(L); }
    ~State() { lua_close(L); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    lua_State* get() const { return L; }

    // Runs the chunk; the results are joined with "|", each through tostring
    // (strings as they are). An error gives "error: " and its message.
    std::string run(const std::string& code) {
        int base = lua_gettop(L);
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
            std::string message = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_settop(L, base);
            return message;
        }
        std::string out;
        int top = lua_gettop(L);
        for (int i = base + 1; i <= top; ++i) {
            if (i > base + 1)
                out += "|";
            size_t size = 0;
            const char* text = luaL_tolstring(L, i, &size);
            out.append(text, size);
            lua_pop(L, 1);
        }
        lua_settop(L, base);
        return out;
    }

private:
    lua_State* L;
};

}  // namespace test_lua
