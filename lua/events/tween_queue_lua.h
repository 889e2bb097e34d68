#pragma once
// oxy.TweenQueue: tweens run one after the other.
#include "lua/world/base_lua_class.h"

namespace lua::events {

class TweenQueueClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::events
