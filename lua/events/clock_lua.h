#pragma once
// oxy.Clock: the engine's time source for a branch of the scene.
#include "lua/world/base_lua_class.h"

namespace lua::events {

class ClockClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::events
