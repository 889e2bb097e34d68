#pragma once
// oxy.Box9Sprite: nine-slice sprites with guides and a stretch mode per axis.
#include <string>

#include "engine/scene/actors/box9_sprite.h"
#include "lua/world/base_lua_class.h"

namespace lua::scene {

// A resource description may carry any number as a mode; the layout knows
// only the three constants and would draw just the first border otherwise.
// Modes outside them, read from the attributes of a newly shown frame's
// resource, become STRETCHING.
void stretchUnknownModes(engine::Box9Sprite& sprite);

class Box9SpriteClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "Box9Sprite"; }
    void init() override;
};

}  // namespace lua::scene
