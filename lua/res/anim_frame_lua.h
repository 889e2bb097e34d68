#pragma once
// oxy.AnimFrame: single frames of animations as values. Scripts take them
// from animations and sprites, cut sub-rectangles of an animation's texture
// (initSrc), clip and flip them, and give them back to sprites and
// animations. Each value holds its own copy of the frame and a counted
// reference to its animation.
#include "lua/world/base_lua_class.h"

namespace lua::res {

class AnimFrameClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::res
