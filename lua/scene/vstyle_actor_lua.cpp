#include "lua/scene/vstyle_actor_lua.h"

#include <cstdint>

#include "engine/scene/tween.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/blend_mode_lua.h"
#include "lua/scene/color_lua.h"

namespace lua::scene {

engine::VStyleActor* vstyleArgument(lua_State* L, int index) {
    return LuaIntf::CppObject::fetch<engine::VStyleActor>(L, index);
}

namespace {

struct VStyleActorName {
    static constexpr const char* name = "VStyleActor";
};

// A colour tween writes its client as a VStyleActor: addTween refuses it on
// any other actor instead of letting it write into the wrong object.
using ScriptColorTween = lua::events::CheckedTween<engine::TweenColor, engine::VStyleActor, VStyleActorName>;

int setColor(lua_State* L) {
    engine::VStyleActor* actor = vstyleArgument(L, 1);
    const engine::Color color = colorFromLua(L, 2);
    actor->setColor(color);
    return returnSelf(L);
}

int makeColorTween(lua_State* L) {
    // The conversion raises its errors before anything is made.
    const engine::Color target = colorFromLua(L, 1);
    engine::intrusive_ptr<engine::Tween> tween(new ScriptColorTween(target));
    tween->init(100, 1, false, 0, engine::Tween::ease_linear);
    LuaIntf::pushObjectPointer(L, tween.get());
    return 1;
}

}  // namespace

void VStyleActorClass::init() {
    using namespace engine;
    LuaIntf::Module oxy = LuaIntf::LuaBinding(state).beginModule("oxy");
    bindBlendModes(oxy);
    oxy.beginExtendClass<VStyleActor, Actor>("VStyleActor")
        .addFunction("getColor", [](VStyleActor* a) { return a->getColor(); })
        .addFunction("setColor", &setColor)
        .addFunction("getBlendMode",
                     [](VStyleActor* a) { return static_cast<lua_Integer>(static_cast<uint32_t>(a->getBlendMode())); })
        // Any integer is kept (its low 32 bits): unknown modes blend as the
        // renderer's fallback state.
        .addChained("setBlendMode",
                    [](VStyleActor* a, lua_Integer mode) {
                        a->setBlendMode(static_cast<blend_mode>(static_cast<uint32_t>(mode)));
                    })
        .addStaticFunction("TweenColor", &makeColorTween)
        .endClass();
}

}  // namespace lua::scene
