#pragma once
// The host functions of the module oxy and the clipboard module
// oxy.clipboard, as every script world receives them. In a world made away
// from the main thread (a script thread's) the functions that touch SDL
// video or engine state are left out: isFullscreen, toggleFullscreen,
// setClearColor, getClearColor and the whole clipboard (the module table
// stays, empty). In the main-thread world `memory` may always be assigned,
// also after a script has set it to nil.
#include "lua/kit/lua_ref.h"

namespace luaUnit {
class LuaContext;
}

namespace lua::core {

void installOxyCore(luaUnit::LuaContext& context, const LuaIntf::LuaRef& oxy, bool mainThreadWorld);
void installOxyClipboard(const LuaIntf::LuaRef& oxy, bool mainThreadWorld);

}  // namespace lua::core
