#pragma once
// What the web audio stream's library enters into the main world: the
// stream player ("StreamPlayer").
#include "lua/world/lua_class_registry.h"

namespace lua::stream {

void registerStreamBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::stream
