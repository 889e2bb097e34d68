#pragma once
// What the terminal link's library enters into the main script world:
// oxy.network's Session, Client, Query and Server.
#include "lua/world/lua_class_registry.h"

namespace lua::network {

void registerNetworkBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::network
