/*
 * Registers the actor class and the module's binding class with the class registry, both under the
 * main world's mask alone.
 */
#include "lua/imgui/imgui_bindings.h"

#include "lua/imgui/imgui_actor_lua.h"
#include "lua/imgui/imgui_module.h"

namespace lua::imgui {

// "Actor" comes from the scene bindings.
void registerImguiBindings(luaUnit::LuaClassRegistry& registry) {
    using luaUnit::kMainWorldMask;
    registry.addClass<ImGuiActorClass>("ImGuiActor", "Actor", kMainWorldMask);
    registry.addClass<ImGuiModuleClass>("ImGuiBind", "", kMainWorldMask);
}

}  // namespace lua::imgui
