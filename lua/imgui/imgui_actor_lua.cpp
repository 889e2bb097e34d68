#include "lua/imgui/imgui_actor_lua.h"

#include "engine/imgui/imgui_actor.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"

namespace lua::imgui {
namespace {

using engine::ImGuiActor;

int setRender(lua_State* L) {
    ImGuiActor* actor = LuaIntf::CppObject::fetch<ImGuiActor>(L, 1);
    // The reference lives in the world's main thread, so a function set
    // from a coroutine keeps working after the coroutine has ended.
    LuaIntf::LuaRef function = LuaIntf::optionalHandler(L, 2);
    if (function.isEmpty())
        actor->setRender({});
    else
        actor->setRender([function] { function.call(); });
    return lua::scene::returnSelf(L);
}

}  // namespace

void ImGuiActorClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<ImGuiActor, engine::Actor>("ImGuiActor")
        .addConstructor([](lua_State* L) -> int {
            engine::spImGuiActor actor(new ImGuiActor());
            lua::scene::pushActor(L, actor.get());
            return 1;
        })
        .addFunction("setRender", &setRender)
        .endClass();
}

void ImGuiActorClass::teardown() {
    if (ImGuiActor* actor = ImGuiActor::current())
        actor->setRender({});
}

}  // namespace lua::imgui
