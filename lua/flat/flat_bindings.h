#pragma once
// What the flat-memory library enters into every script world, the main
// world and the script threads': oxy.flat_memory.
#include "lua/world/lua_class_registry.h"

namespace lua::flat {

void registerFlatBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::flat
