#pragma once
// What the game board's library enters into the main script world:
// oxy.x_board with oxy.TX_BoardQuery and oxy.TX_BoardQueryD. Script-thread
// worlds do not get them.
#include "lua/world/lua_class_registry.h"

namespace lua::board {

void registerBoardBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::board
