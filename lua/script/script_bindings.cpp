#include "lua/script/script_bindings.h"

#include "lua/script/cookie_lua.h"
#include "lua/script/script_lua.h"

namespace lua::script {

void registerScriptBindings(luaUnit::LuaClassRegistry& registry) {
    // Bit 4 is passed by no world; the masks keep it as the packages were always registered.
    constexpr int kQmGameMask = 6;
    constexpr int kCryptoMask = 14;

    registry.addCoreApi(luaUnit::CoreApiStep::Utf8, "utf8", &installUtf8);
    registry.addClass<LuaQmGameModuleClass>("LuaQmGameModule", "", kQmGameMask);
    registry.addClass<LuaCryptoModuleClass>("LuaCryptoModule", "", kCryptoMask);
    registry.addClass<VekCookieClass>(engine::kCookieClassName, "", engine::kCookieClassMask);
}

}  // namespace lua::script
