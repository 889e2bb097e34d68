/*
 * Gives Lua scripts the engine's colour rectangle as a class under Sprite, adding only a
 * constructor.
 */
#include "lua/scene/color_rect_lua.h"

#include "engine/scene/actors/color_rect_sprite.h"
#include "lua/kit/lua_kit.h"

namespace lua::scene {

void ColorRectSpriteClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<ColorRectSprite, Sprite>("ColorRectSprite")
        // Arguments are ignored.
        .addConstructor([](lua_State* L) -> int {
            // The smart pointer owns the sprite until the pushed value holds its own reference.
            spColorRectSprite sprite(new ColorRectSprite());
            LuaIntf::pushObjectPointer(L, sprite.get());
            return 1;
        })
        .endClass();
}

}  // namespace lua::scene
