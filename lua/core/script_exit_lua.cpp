#include "lua/core/script_exit_lua.h"

#include <lua.hpp>

#include <cstdlib>

#include "base/logging.h"
#include "base/script_stop.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace {

// os.exit([code [, close]]): the code as Lua reads it (true or nothing is
// success, false failure, else an integer). The state is always closed, by
// the release, so `close` changes nothing.
int scriptExit(lua_State* L) {
    int code = EXIT_SUCCESS;
    if (lua_isboolean(L, 1))
        code = lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE;
    else
        code = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS) & 0xFF);
    auto* context = static_cast<luaUnit::LuaContext*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (context)
        context->scriptEnded = true;
    if (base::script_stop::request(base::script_stop::Cause::ScriptExit, code)) {
        LOG_INFO << "os.exit(" << code << ") asked for: the terminal ends in order";
    }
    base::script_stop::endScript(L);
}

}  // namespace

void installScriptExit(luaUnit::LuaContext& context) {
    lua_State* L = context.state();
    if (lua_getglobal(L, LUA_OSLIBNAME) == LUA_TTABLE) {
        lua_pushlightuserdata(L, &context);
        lua_pushcclosure(L, &scriptExit, 1);
        lua_setfield(L, -2, "exit");
    }
    lua_pop(L, 1);
}

}  // namespace lua::core
