#pragma once
// The global sram of the main world: a thin layer over the accounting memory
// (board::XMemory). Each function converts its arguments first, then holds
// the memory lock where it reads or writes the image itself, or calls one
// operation of the memory, which locks by itself.
//
//   if sram.incCredit(100, sram.CreditFrom.bill) then ... end
//   local admin = sram.statAdmin()        -- admin.total_in.v, admin.coin_a.c
//   for _, e in ipairs(sram.logEvents()) do print(e.n, e.d, e.i, e.v, sram.logEventName(e.i)) end
//   sram.meterUnit = 3
#include <lua.hpp>

#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::sram {

// The parts of the table, each in the module being built.
void bindCredit(LuaIntf::Module& module);
void bindLogs(LuaIntf::Module& module);
void bindMeters(LuaIntf::Module& module);
void bindTouchCalibration(LuaIntf::Module& module);
void bindKiosk(LuaIntf::Module& module);
void bindSettings(LuaIntf::Module& module);

class SramClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::sram
