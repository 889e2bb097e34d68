#pragma once
// oxy.MaskedSprite: a sprite drawn, with its children, through another
// sprite used as a mask.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::scene {

class MaskedSpriteClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "MaskedSprite"; }
    void init() override;
};

}  // namespace lua::scene
