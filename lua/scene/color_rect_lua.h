#pragma once
// oxy.ColorRectSprite: a sprite that fills its rectangle with its colour.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::scene {

class ColorRectSpriteClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "ColorRectSprite"; }
    void init() override;
};

}  // namespace lua::scene
