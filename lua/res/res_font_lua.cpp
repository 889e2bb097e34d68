/*
 * Defines the two font classes of the oxy module. The first init must have run before the second,
 * which extends the class it declares. A constructor call resolves the script's path, gets the
 * font from the world's collection and pushes a pointer to it.
 */
#include "lua/res/res_font_lua.h"

#include <string>

#include "base/script_paths.h"
#include "bundle/missing_resource.h"
#include "bundle/script_resources.h"
#include "bundle/vek_res_font_bm.h"
#include "engine/res/res_font.h"
#include "lua/kit/lua_kit.h"
#include "lua/res/resources_lua.h"

namespace lua::res {

void ResFontClass::init() {
    // No constructor: fonts come from their own classes.
    LuaIntf::LuaBinding(state).beginModule("oxy").beginClass<engine::ResFont>("ResFont").endClass();
}

void ResFontBMClass::init() {
    // Extending the font class also appends the bitmap font's down-cast
    // tests to oxy.ResFont's lists.
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<engine::VekResFontBM, engine::ResFont>("ResFontBM")
        .addConstructor([this](lua_State* L) -> int {
            size_t length = 0;
            const char* text = luaL_checklstring(L, 2, &length);
            const std::string given(text, length);
            const std::string name = luaUnit::resolvePath(L, given, false, 0);
            // The call label carries the text as the script wrote it, while the lookup uses the
            // resolved name.
            const engine::spVekResFontBM font = bundle::namingTheCall(bundle::callOfName("oxy.ResFontBM", given), [&] {
                return bundle::obtainBitmapFont(luaUnit::resourcesOf(*this), name);
            });
            LuaIntf::pushObjectPointer(L, font.get());
            return 1;
        })
        .endClass();
}

}  // namespace lua::res
