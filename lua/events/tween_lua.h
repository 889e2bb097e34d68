#pragma once
// oxy.Tween: tweens of actor properties, their eases and callbacks.
#include "lua/world/base_lua_class.h"

namespace luaUnit {
class OxyEventDispatcher;
}

namespace lua::events {

class TweenClass : public luaUnit::BaseLuaClass {
public:
    void init() override;

    // The world's listener owner, found at the start of init.
    luaUnit::OxyEventDispatcher* eventDispatcher = nullptr;
};

}  // namespace lua::events
