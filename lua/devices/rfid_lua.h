#pragma once
// oxy.rfid, oxy.RfidResult and oxy.serialPort in the main world: the
// process's one RFID reader, enabled by a script and kept until the process
// ends; its connection and the card on it; requests (light, beep, block
// reads and writes) whose results the script polls. Without a reader the
// functions return nothing.
#include "lua/world/base_lua_class.h"

namespace lua::devices {

class RfidResultClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::devices
