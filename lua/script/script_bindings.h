#pragma once
// What the script utilities enter into the script worlds: the global utf8
// module, the qm_game package, the crypto table and oxy.Cookie.
#include "lua/world/lua_class_registry.h"

namespace lua::script {

void registerScriptBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::script
