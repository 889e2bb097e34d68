#pragma once
// What the core library enters into every script world: the core API steps
// of oxy (with oxy.clipboard, oxy.sdl and oxy.utils), the additions to
// string and math, the operator's stop check and os.exit.
#include "lua/world/lua_class_registry.h"

namespace lua::core {

void registerCoreBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::core
