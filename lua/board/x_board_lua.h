#pragma once
// oxy.x_board, the main world's game board: init starts it, the status
// functions read it, the password functions queue its slot checks and
// changes as query objects that scripts poll, and the sas_ functions move
// raw bytes through its SAS pass-through.
//
//   oxy.x_board.init()
//   local s = oxy.x_board.getStatus()      -- {info = "loading", progress = 0.4, ready = false}
//   local q = oxy.x_board.checkPassword(1, "1234")
//   ... later: if not q.busy then print(q.result) end
//   local bytes, wake = oxy.x_board.sas_read()  -- wake[i] true where byte i had the wake-up bit
#include <lua.hpp>

#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::board {

// The two query classes and the password functions of the table.
void bindBoardQueries(LuaIntf::Module& oxy, LuaIntf::Module& xBoard);
// sas_read, sas_write, sas_clear.
void bindBoardSas(LuaIntf::Module& xBoard);

class XBoardClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::board
