/*
 * Turns the script's name into a path, obtains the font for that path from this world's resources
 * and pushes the object to Lua.
 */
#include "lua/ext/vek_res_font_lua.h"

#include <string>

#include "base/script_paths.h"
#include "bundle/missing_resource.h"
#include "bundle/script_resources.h"
#include "engine/ext/vek_res_font.h"
#include "lua/kit/lua_kit.h"
#include "lua/res/resources_lua.h"

namespace lua::ext {

// The constructor captures this, so the binding object must outlive the Lua class.
void VekResFontClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<engine::VekResFont>("VekResFont")
        .addConstructor([this](lua_State* L) -> int {
            const std::string_view name = LuaIntf::checkText(L, 2);
            const std::string resolved = luaUnit::resolvePath(L, std::string(name), false, 0);
            // The call is labelled with the name as the script wrote it, while the lookup uses the
            // resolved path.
            const engine::spVekResFont font = bundle::namingTheCall(bundle::callOfName("oxy.VekResFont", std::string(name)), [&] {
                return bundle::obtainTextFont(luaUnit::resourcesOf(*this), resolved);
            });
            LuaIntf::pushObjectPointer(L, font.get());
            return 1;
        })
        .endClass();
}

}  // namespace lua::ext
