#pragma once
// oxy.AffineTransform, the Lua value class of engine::AffineTransform (a, b,
// c, d, x, y as floats). The actor's getTransform and getTransformInvert
// hand scripts copies of it, and setTransform takes one.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::scene {

class AffineTransformClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "AffineTransform"; }
    void init() override;
};

}  // namespace lua::scene
