#pragma once
// oxy.VekText, the tagged text field, below oxy.VStyleActor: made with an
// oxy.VekResFont (and a page) or an oxy.ResFontBM, styled, aligned and given
// its text; the tags of the text colour, blink, space and set digits in cells.
#include "lua/world/base_lua_class.h"

namespace lua::ext {

class VekTextClass : public luaUnit::BaseLuaResClass {
public:
    void init() override;
};

}  // namespace lua::ext
