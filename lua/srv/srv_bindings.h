#pragma once
// What the back-office library enters into every script world: the client
// ("Client": srv, srv.Client and the global functions) and its queries
// ("ClientQuery": srv.ClientQuery).
#include "lua/world/lua_class_registry.h"

namespace lua::srv {

void registerSrvBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::srv
