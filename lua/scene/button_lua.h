#pragma once
// oxy.Button: a sprite whose frame column follows its state (normal, over,
// pressed), one row of its ResAnim per button; the system resources'
// "button" frames when none is given.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::scene {

class ButtonClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "Button"; }
    void init() override;
};

}  // namespace lua::scene
