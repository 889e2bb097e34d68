// oxy.ShaderBasePre: a GLSL piece that the renderer splices into the uber
// shader for every actor that holds it, with named float parameters that
// scripts set directly or move with TweenUniform tweens. One piece may serve
// any number of actors; its tweens advance once per frame while one of them
// is updated.
#include "lua/scene/shader_base_pre_lua.h"

#include <string>

#include "engine/render/shader_base_pre.h"
#include "engine/scene/draw/shader_base_pre_tween.h"
#include "engine/scene/draw/shader_tweens.h"
#include "engine/scene/tweens_holder.h"
#include "lua/events/checked_tween.h"
#include "lua/events/tweens_holder_members.h"
#include "lua/kit/lua_kit.h"

namespace lua::scene {
namespace {

struct ShaderBasePreName {
    static constexpr const char* name = "ShaderBasePre";
};
// Refused by actors: on them it would run its time and move nothing.
using CheckedTweenUniform = lua::events::CheckedTween<engine::TweenUniform, engine::ShaderTweens, ShaderBasePreName>;

}  // namespace

void ShaderBasePreClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding binding(state);
    LuaIntf::Module oxy = binding.beginModule("oxy");
    LuaIntf::Class<ShaderTweens> c = oxy.beginExtendClass<ShaderTweens, TweensHolder>("ShaderBasePre");
    // Extra arguments are ignored.
    c.addConstructor([] { return intrusive_ptr<ShaderTweens>(new ShaderTweens); })
        .addChained("setEnabled", [](ShaderTweens* t, bool on) { t->piece()->setEnabled(on); })
        .addFunction("isEnabled", [](const ShaderTweens* t) { return t->piece()->isEnabled(); })
        .addFunction("setSource",
                     [](lua_State* L) -> int {
                         ShaderTweens* t = LuaIntf::CppObject::fetch<ShaderTweens>(L, 1);
                         // Nil or nothing is the empty text.
                         const std::string text =
                             lua_isnoneornil(L, 2) ? std::string() : std::string(LuaIntf::checkText(L, 2));
                         t->piece()->setSource(text);
                         lua_settop(L, 1);
                         return 1;
                     })
        .addFunction("getSource", [](const ShaderTweens* t) { return t->piece()->getSource(); })
        .addChained("setUniform",
                    [](ShaderTweens* t, std::string name, float value) { t->piece()->setUniform(name, value); })
        .addFunction("getUniform",
                     [](const ShaderTweens* t, std::string name) { return t->piece()->getUniform(name); })
        .addStaticFunction("TweenUniform", [](std::string name, float value) {
            return lua::events::withDefaults(new CheckedTweenUniform(std::move(name), value));
        });
    lua::events::bindHolderTweens(c);
}

}  // namespace lua::scene
