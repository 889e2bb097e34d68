/*
 * Adds the board's Lua class to the caller's registry.
 */
#include "lua/board/board_bindings.h"

#include "lua/board/x_board_lua.h"

namespace lua::board {

void registerBoardBindings(luaUnit::LuaClassRegistry& registry) {
    // The mask keeps it out of script-thread worlds.
    registry.addClass<XBoardClass>("XBoard", "", luaUnit::kMainWorldMask);
}

}  // namespace lua::board
