#include "lua/script/script_lua.h"

#include "lua/script/crypto_lua.h"
#include "lua/script/qm_game_lua.h"
#include "lua/script/utf8_lua.h"
#include "lua/world/core_api.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"

namespace {

// The card-game package, reached with require("qm_game") in the main world.
class engine__LuaQmGameModule : public luaUnit::BaseLuaClass {
public:
    void init() override {
        qm_game::openQmGamePackage(state);
        lua_pop(state, 1);
    }
};

// The global crypto table, in the main world and in script-thread worlds.
class engine__LuaCryptoModule : public luaUnit::BaseLuaClass {
public:
    void init() override {
        crypto::openCryptoModule(state);
        lua_pop(state, 1);
    }
};

// Bit 4 is passed by no world; the masks keep it as the package was always registered.
constexpr int kQmGameMask = 6;
constexpr int kCryptoMask = 14;

const luaUnit::LuaClassRegistrar<engine__LuaQmGameModule> kQmGame("LuaQmGameModule", "", kQmGameMask);
const luaUnit::LuaClassRegistrar<engine__LuaCryptoModule> kCrypto("LuaCryptoModule", "", kCryptoMask);

void installUtf8(luaUnit::LuaContext& context) {
    lua_State* L = context.state();
    openUtf8Module(L);
    lua_setglobal(L, "utf8");
}

const luaUnit::CoreApiRegistrar kUtf8(luaUnit::CoreApiStep::Utf8, "utf8", &installUtf8);

const script_bindings::Registration kRegistrations[] = {
    {"LuaQmGameModule", kQmGameMask}, {"LuaCryptoModule", kCryptoMask}, {nullptr, 0}};

}  // namespace

namespace script_bindings {

const Registration* registrations() { return kRegistrations; }

}  // namespace script_bindings
