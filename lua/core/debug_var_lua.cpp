// oxy.DebugVar(name): the name is a string or a number (taken as its text);
// ping does nothing, so that a closure can hold the marker by using it.
#include "lua/core/debug_var_lua.h"

#include <memory>

#include "engine/core/format_text.h"
#include "engine/core/log.h"
#include "lua/kit/lua_kit.h"

namespace lua::core {
namespace {

// Only the main world has the class, so only the main thread changes it.
int gDebugVarCount = 0;

}  // namespace

LuaDebugVar::LuaDebugVar(std::string name) : _name(std::move(name)) { ++gDebugVarCount; }

LuaDebugVar::~LuaDebugVar() {
    --gDebugVarCount;
    engine::log::messageLine(engine::formatText("destroy (%d): %s", gDebugVarCount, _name.c_str()));
}

int debugVarCount() { return gDebugVarCount; }

void LuaDebugVarClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<LuaDebugVar>("DebugVar")
        .addConstructor([](std::string name) { return std::make_shared<LuaDebugVar>(std::move(name)); })
        .addFunction("ping", [](const LuaDebugVar*) {})
        .endClass();
}

}  // namespace lua::core
