/*
 * Builds the global ImGui table of one Lua state. string.format is taken before anything is built;
 * then the classes, functions and enumerations go into the module table, which stays on top of the
 * stack until the end.
 */
#include "lua/imgui/imgui_module.h"

#include <cfloat>
#include <stdexcept>

#include "lua/imgui/imgui_args.h"
#include "lua/kit/lua_kit.h"

namespace lua::imgui {

void ImGuiModuleClass::init() {
    lua_State* L = state;
    lua_getglobal(L, "string");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "format");
    else
        lua_pushnil(L);
    _formatFunc = lua_iscfunction(L, -1) ? lua_tocfunction(L, -1) : nullptr;
    // Both branches above leave two values, so two come off either way.
    lua_pop(L, 2);
    if (!_formatFunc)
        throw std::runtime_error("format func not found");

    LuaIntf::Module module = LuaIntf::LuaBinding(L).beginModule("ImGui");
    module.addConstant("FLT_MIN", lua_Number(FLT_MIN)).addConstant("FLT_MAX", lua_Number(FLT_MAX));
    module.table().push();
    addStructClasses(L, *this);
    addFunctions(L, *this, windowFunctions());
    addFunctions(L, *this, textFunctions());
    addFunctions(L, *this, editorFunctions());
    addFunctions(L, *this, treeFunctions());
    addFunctions(L, *this, menuFunctions());
    addFunctions(L, *this, queryFunctions());
    addEnumerations(L);
    // The draw-list functions go into the class table that addStructClasses made, so this must
    // come after it.
    lua_getfield(L, -1, "ImDrawList");
    addFunctions(L, *this, drawListFunctions());
    lua_pop(L, 1);
    addViewportFlags(L);
    lua_pop(L, 1);
}

}  // namespace lua::imgui
