#include "lua/core/print_lua.h"

#include <lua.hpp>

#include "engine/core/log.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace {

// As Lua's print: luaL_tolstring of each argument (so __tostring and
// __name count, and a __tostring that gives no string raises its error),
// joined by tabs, with a line end. The text is whole before it is handed
// on, so that an error raised midway prints nothing.
int printLua(lua_State* L) {
    const int count = lua_gettop(L);
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            luaL_addchar(&line, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&line);
    }
    luaL_addchar(&line, '\n');
    luaL_pushresult(&line);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    engine::log::print(std::string_view(text, length));
    return 0;
}

}  // namespace

void installPrint(luaUnit::LuaContext& context) {
    lua_State* L = context.state();
    // A world made without Lua's libraries gets no print of its own.
    const bool present = lua_getglobal(L, "print") != LUA_TNIL;
    lua_pop(L, 1);
    if (!present)
        return;
    lua_pushcfunction(L, &printLua);
    lua_setglobal(L, "print");
}

}  // namespace lua::core
