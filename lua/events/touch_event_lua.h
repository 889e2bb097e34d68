#pragma once
// oxy.TouchEvent: the pointer events of actors.
#include "lua/world/base_lua_class.h"

namespace lua::events {

class TouchEventClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::events
