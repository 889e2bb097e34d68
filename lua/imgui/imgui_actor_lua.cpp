#include "lua/imgui/imgui_actor_lua.h"

#include <string>

#include "engine/imgui/imgui_actor.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"

namespace lua::imgui {
namespace {

using engine::ImGuiActor;

// Where the function at `index` was defined: "at file.lua:12".
std::string definedAt(lua_State* L, int index) {
    // A callable table or object has no definition of its own to name.
    if (!lua_isfunction(L, index))
        return {};
    lua_Debug where{};
    lua_pushvalue(L, index);
    if (!lua_getinfo(L, ">S", &where))
        return {};
    return std::string("at ") + where.short_src + ":" + std::to_string(where.linedefined);
}

int setRender(lua_State* L) {
    ImGuiActor* actor = LuaIntf::CppObject::fetch<ImGuiActor>(L, 1);
    // The reference lives in the world's main thread, so a function set
    // from a coroutine keeps working after the coroutine has ended.
    LuaIntf::LuaRef function = LuaIntf::optionalHandler(L, 2);
    if (function.isEmpty())
        actor->setRender({});
    else
        actor->setRender([function] { function.call(); }, definedAt(L, 2));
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
