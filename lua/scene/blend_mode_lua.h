#pragma once
// oxy.BlendMode: the seventeen blend modes of the renderer as read-only
// integer constants of a module table (pairs lists none of them).
#include "lua/kit/lua_kit.h"

namespace lua::scene {

// Builds oxy.BlendMode inside `oxy` (the module table being filled).
void bindBlendModes(LuaIntf::Module& oxy);

}  // namespace lua::scene
