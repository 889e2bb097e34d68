#pragma once
// oxy.Event: the base of every event that a listener receives.
#include "lua/world/base_lua_class.h"

namespace lua::events {

class EventClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::events
