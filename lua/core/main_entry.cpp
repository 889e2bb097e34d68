/*
 * Takes the value the entry script returns off the stack into a reference, then calls it with the
 * name through the throwing script call.
 */
#include "lua/core/main_entry.h"

#include <lua.hpp>

#include "lua/kit/lua_ref.h"
#include "lua/kit/script_call.h"
#include "lua/world/lua_context.h"

namespace lua::core {

void callMainEntry(luaUnit::LuaContext& world, const std::string& name) {
    lua_State* L = world.state();
    world.runFile("/system/main.lua", true);
    const LuaIntf::LuaRef entry = LuaIntf::LuaRef::popFromStack(L);
    LuaIntf::callScript(L, LuaIntf::throwScriptError, entry, name);
}

}  // namespace lua::core
