#pragma once
// oxy.Tween: tweens of actor properties, their eases and callbacks.
#include "lua/world/base_lua_class.h"

namespace lua::events {

class OxyEventDispatcher;

class TweenClass : public luaUnit::BaseLuaClass {
public:
    void init() override;

    // The world's listener owner, found at the start of init.
    OxyEventDispatcher* eventDispatcher = nullptr;
};

}  // namespace lua::events
