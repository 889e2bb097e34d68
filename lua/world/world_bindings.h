#pragma once
// What the world's own library enters into every script world: the module
// loader's core API steps (the host's searcher, require_lua and require).
#include "lua/world/lua_class_registry.h"

namespace lua::world {

void registerWorldBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::world
