#pragma once
// oxy.Timer with the time functions, in the main and the script-thread worlds.
#include "lua/world/base_lua_class.h"

namespace lua::events {

class TimerClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::events
