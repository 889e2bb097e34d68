#pragma once
// oxy.TextField and its alignment tables oxy.HAlign and oxy.VAlign.
#include <string>
#include <vector>

#include "engine/res/res_font.h"
#include "lua/world/base_lua_class.h"

namespace lua::scene {

class TextFieldClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "TextField"; }
    void init() override;
    void teardown() override { keptFonts.clear(); }

    // Fonts that scripts gave to text fields not made by oxy.TextField (the
    // engine's own, which point at their font without holding it): kept
    // until the world goes, one entry per font.
    std::vector<engine::spResFont> keptFonts;
    void keepFont(engine::ResFont* font);
};

}  // namespace lua::scene
