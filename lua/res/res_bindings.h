#pragma once
// What the resource library enters into the main script world: the world's
// resource collection, animations and frames, fonts, image options and atlas
// descriptions.
#include "lua/world/lua_class_registry.h"

namespace lua::res {

void registerResBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::res
