#pragma once
// What the process library enters into the main script world: oxy.HostProcess
// and the host functions beside it.
#include "lua/world/lua_class_registry.h"

namespace lua::process {

void registerProcessBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::process
