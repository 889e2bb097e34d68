#pragma once
// oxy.Clock: the pausable clocks that actors and tweens run on.
#include "lua/world/base_lua_class.h"

namespace lua::events {

class ClockClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::events
