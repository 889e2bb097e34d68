#pragma once
// What the shared-structure library enters into every script world, the
// main world and script-thread worlds alike: oxy.share.
#include "lua/world/lua_class_registry.h"

namespace lua::share {

void registerShareBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::share
