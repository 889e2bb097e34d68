#pragma once
// oxy.TweensHolder: the tween methods that actors and tweens share.
#include "lua/world/base_lua_class.h"

namespace lua::events {

class TweensHolderClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::events
