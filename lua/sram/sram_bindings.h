#pragma once
// What the accounting memory's library enters into the main script world:
// the global table sram. Script-thread worlds do not get it.
#include "lua/world/lua_class_registry.h"

namespace lua::sram {

void registerSramBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::sram
