#pragma once
// The global table ImGui of the main world: the binding object that builds
// it (the constants FLT_MIN and FLT_MAX, the struct classes, the functions,
// the enumeration tables and the draw-list functions) and the state its
// functions share: string.format of the world, taken once, and the one text
// buffer of the text inputs, and the records of the contexts whose objects
// the world was handed.
#include <lua.hpp>

#include <string>

#include "lua/imgui/imgui_context_records.h"
#include "lua/world/base_lua_class.h"

namespace lua::imgui {

class ImGuiModuleClass : public luaUnit::BaseLuaClass {
public:
    // Throws std::runtime_error("format func not found") when string.format
    // is not a C function; nothing is built then.
    void init() override;
    // The contexts the world made go, the others stop reporting to it.
    void teardown() override { _records.close(); }

    lua_CFunction formatFunc() const { return _formatFunc; }
    std::string& textBuffer() { return _textBuffer; }
    ContextRecords& records() { return _records; }

private:
    lua_CFunction _formatFunc = nullptr;
    std::string _textBuffer;
    ContextRecords _records{*this};
};

// The struct classes and the enumeration tables, into the module on top of
// the stack (imgui_structs.cpp, imgui_enums.cpp); the list clipper class
// (imgui_list_clipper.cpp).
void addStructClasses(lua_State* L, ImGuiModuleClass& owner);
void addListClipper(LuaIntf::Module& module, ImGuiModuleClass& owner);
void addEnumerations(lua_State* L);
void addViewportFlags(lua_State* L);

}  // namespace lua::imgui
