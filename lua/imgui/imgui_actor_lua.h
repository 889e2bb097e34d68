#pragma once
// oxy.ImGuiActor: the Lua class of the actor that hosts ImGui, an actor
// class like oxy.Actor's others, with setRender(fn) to give or clear the
// function that draws each frame. The render function is called in the main
// thread of the world with the traceback handler; its error reaches the
// frame loop. A second actor while one lives is a Lua error.
#include "lua/world/base_lua_class.h"

namespace lua::imgui {

class ImGuiActorClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
    // A render function of this world must not outlive it.
    void teardown() override;
};

}  // namespace lua::imgui
