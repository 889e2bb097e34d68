#pragma once
// oxy.DebugVar: a named marker that a script attaches to what it watches.
// The process counts the markers alive and logs "destroy (<count>): <name>"
// when one goes, so that a developer sees which script objects are collected
// and whether some never are.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::core {

class LuaDebugVar {
public:
    explicit LuaDebugVar(std::string name);
    // Counts down, then logs the line with the count of those still alive.
    ~LuaDebugVar();
    LuaDebugVar(const LuaDebugVar&) = delete;
    LuaDebugVar& operator=(const LuaDebugVar&) = delete;

private:
    std::string _name;
};

// The markers alive in the process, over every script world.
int debugVarCount();

class LuaDebugVarClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::core
