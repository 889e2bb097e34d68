#pragma once
// oxy.ProgressBar: a sprite that shows the part of its frame its progress
// says, as a strip from one side or a radial sweep.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::scene {

class ProgressBarClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "ProgressBar"; }
    void init() override;
};

}  // namespace lua::scene
