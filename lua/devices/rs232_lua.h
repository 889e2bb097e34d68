#pragma once
// oxy.Rs232, oxy.Rs232Result and oxy.Rs232ResultRead in the main and thread
// worlds: a script's serial port, opened with a table of settings; every
// request returns a result at once, which the script polls ("busy", then
// "error" and the data). Wrong settings are Lua errors at the call; device
// failures arrive through the result.
#include "lua/world/base_lua_class.h"

namespace lua::devices {

class Rs232ResultClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

class Rs232ResultReadClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

class Rs232Class : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::devices
