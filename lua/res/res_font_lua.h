#pragma once
// oxy.ResFont, the handle on any font resource, and oxy.ResFontBM below it,
// whose constructor obtains a bitmap font of the bundle. A bundle font
// handed to scripts as a font arrives as an oxy.ResFontBM.
#include "lua/world/base_lua_class.h"

namespace lua::res {

class ResFontClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

class ResFontBMClass : public luaUnit::BaseLuaResClass {
public:
    void init() override;
};

}  // namespace lua::res
