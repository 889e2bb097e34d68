#pragma once
// oxy.SlidingActor: a scrolling window over one content actor, dragged
// with inertia.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::scene {

class SlidingActorClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "SlidingActor"; }
    void init() override;
};

}  // namespace lua::scene
