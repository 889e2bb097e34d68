#pragma once
// What the script-thread library enters into every script world, the main
// world and script-thread worlds alike: oxy.os.
#include "lua/world/lua_class_registry.h"

namespace lua::threads {

void registerThreadsBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::threads
