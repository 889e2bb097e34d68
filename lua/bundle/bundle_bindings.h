#pragma once
// What the bundle library enters into the main script world: oxy.loader and
// oxy.Run.
#include "lua/world/lua_class_registry.h"

namespace lua::bundle {

void registerBundleBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::bundle
