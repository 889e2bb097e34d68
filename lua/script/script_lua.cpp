/*
 * Each step here leaves the Lua stack level: the init methods pop what their opener leaves, and
 * lua_setglobal in installUtf8 takes the module table off itself.
 */
#include "lua/script/script_lua.h"

#include "lua/script/crypto_lua.h"
#include "lua/script/qm_game_lua.h"
#include "lua/script/utf8_lua.h"
#include "lua/world/lua_context.h"

namespace lua::script {

void LuaQmGameModuleClass::init() {
    qm_game::openQmGamePackage(state);
    lua_pop(state, 1);
}

void LuaCryptoModuleClass::init() {
    crypto::openCryptoModule(state);
    lua_pop(state, 1);
}

void installUtf8(luaUnit::LuaContext& context) {
    lua_State* L = context.state();
    openUtf8Module(L);
    lua_setglobal(L, "utf8");
}

}  // namespace lua::script
