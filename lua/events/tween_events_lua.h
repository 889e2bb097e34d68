#pragma once
// oxy.TweenEventLoop and oxy.TweenEventUpdate: what a tween hands to its
// loop and update callbacks.
#include "lua/world/base_lua_class.h"

namespace lua::events {

class TweenEventLoopClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

class TweenEventUpdateClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::events
