#include "lua/scene/button_lua.h"

#include "engine/scene/actors/button.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/sprite_lua.h"

namespace lua::scene {

constexpr char kButtonCall[] = "oxy.Button";

// oxy.Button([source]): a ResAnim takes the place of the default frames; a
// frame value is shown as it is (the button then has no states to show).
void ButtonClass::init() {
    using engine::Button;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<Button, engine::Sprite>("Button")
        .addConstructor(&constructSpriteOf<engine::Button, kButtonCall>)
        .addConstant("NORMAL", static_cast<lua_Integer>(Button::kStateNormal))
        .addConstant("OVER", static_cast<lua_Integer>(Button::kStateOver))
        .addConstant("PRESSED", static_cast<lua_Integer>(Button::kStatePressed))
        .addChained("setRow", [](Button* b, lua_Integer row) { b->setRow(int(row)); })
        .addFunction("getRow", [](Button* b) { return lua_Integer(b->getRow()); })
        .addFunction("getState", [](Button* b) { return lua_Integer(b->getState()); })
        .endClass();
}

}  // namespace lua::scene
