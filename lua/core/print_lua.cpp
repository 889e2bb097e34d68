/*
 * Passes the world's Lua state to the shared script output installer.
 */
#include "lua/core/print_lua.h"

#include "base/script_output.h"
#include "lua/world/lua_context.h"

namespace lua::core {

void installPrint(luaUnit::LuaContext& context) { base::script_output::install(context.state()); }

}  // namespace lua::core
