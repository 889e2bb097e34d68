#pragma once
// What the extensions' library enters into the main script world: the own
// text font, the tagged text field and the scroll, list and page views.
#include "lua/world/lua_class_registry.h"

namespace lua::ext {

void registerExtBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::ext
