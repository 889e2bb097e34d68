#pragma once
// oxy.sdl: SDL's display, window, screen-saver, platform and message-box
// services and the engine's raw pointer record; oxy.sdl.gl: the drawable
// size. Window functions take one first argument that they ignore, so that
// scripts call them as methods (oxy.sdl:getWindowSize()); their own
// arguments start at the second position.
//
// A world made away from the main thread (a script thread's) receives only
// getPlatform, getSystemRAM and getCPUCount: the rest touches SDL video,
// which belongs to the main thread. oxy.sdl.gl is there, empty.
#include <cstdint>
#include <string_view>

#include "lua/kit/lua_ref.h"

namespace luaUnit {
class LuaContext;
}

namespace lua::core {

// "error" gives SDL's error box flag, "warning" the warning flag, any other
// kind the information flag.
uint32_t messageBoxKindFlags(std::string_view kind);
// "RETURNKEY_DEFAULT" and "ESCAPEKEY_DEFAULT" give SDL's button flags, any
// other text 0.
uint32_t messageBoxButtonFlags(std::string_view flags);

// The DPI of a display (diagonal, horizontal, vertical): true when SDL
// answered; otherwise false with all three set to 96.
bool queryDisplayDpi(int display, float& diagonal, float& horizontal, float& vertical);

void installOxySdl(luaUnit::LuaContext& context, const LuaIntf::LuaRef& oxy, bool mainThreadWorld);

}  // namespace lua::core
