#include "lua/scene/color_rect_lua.h"

#include "engine/scene/actors/color_rect_sprite.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_class_registry.h"

namespace engine {

void engine__ColorRectSprite::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<ColorRectSprite, Sprite>("ColorRectSprite")
        // Arguments are ignored.
        .addConstructor([](lua_State* L) -> int {
            spColorRectSprite sprite(new ColorRectSprite());
            LuaIntf::pushObjectPointer(L, sprite.get());
            return 1;
        })
        .endClass();
}

namespace {
const luaUnit::LuaClassRegistrar<engine__ColorRectSprite> kRegistrar("ColorRectSprite", "Sprite",
                                                                     luaUnit::kMainWorldMask);
}

}  // namespace engine
