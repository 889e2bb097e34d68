#pragma once
// What the ImGui library enters into the main script world: oxy.ImGuiActor
// and the global table ImGui.
#include "lua/world/lua_class_registry.h"

namespace lua::imgui {

void registerImguiBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::imgui
