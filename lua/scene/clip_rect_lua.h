#pragma once
// oxy.ClipRectActor: an actor that clips the drawing of its children (while
// clipping is on) and their touch input (always) to its own rectangle.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::scene {

class ClipRectActorClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "ClipRectActor"; }
    void init() override;
};

}  // namespace lua::scene
