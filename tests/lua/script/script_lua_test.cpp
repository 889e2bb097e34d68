/*
 * Checks which script modules reach a Lua world, depending on the mask it is created with. The
 * module classes are registered with masks, worlds are created for the main and the thread mask,
 * and short chunks then probe what is there.
 */
#include "lua/script/script_bindings.h"

#include "lua/world/lua_context.h"
#include "tests/support/test_world_bindings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Expects the chunk to return exactly one value. luaL_tolstring() pushes its text on top of that
// value, so two slots are popped, and only after the text has been copied.
std::string run(luaUnit::LuaContext& context, const std::string& code) {
    lua_State* L = context.state();
    if (luaL_dostring(L, code.c_str()) != LUA_OK) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return "error: " + message;
    }
    std::string out = luaL_tolstring(L, -1, nullptr);
    lua_pop(L, 2);
    return out;
}

TEST(ScriptBindings, RegisteredWithTheirMasks) {
    luaUnit::LuaClassRegistry registry;
    lua::script::registerScriptBindings(registry);
    std::map<std::string, int> masks;
    // Looking up a missing name in this map yields 0, so an unregistered module fails the
    // comparisons below.
    for (const luaUnit::LuaClassEntry& entry : *registry.ordered())
        masks[entry.name] = entry.mask;
    EXPECT_EQ(masks["LuaQmGameModule"], 6);
    EXPECT_EQ(masks["LuaCryptoModule"], 14);
}

TEST(ScriptBindings, MainWorldHasUtf8QmGameAndCrypto) {
    auto world = luaUnit::testing::createWorld(true, luaUnit::kMainWorldMask);
    EXPECT_EQ(run(*world, "return utf8.width('中') .. ' ' .. utf8.find('café', 'é')"), "2 4");
    EXPECT_EQ(run(*world, "return require('qm_game').card_make(3, 14)"), "52");
    // The package is reachable through require() and sets no global.
    EXPECT_EQ(run(*world, "return qm_game"), "nil");
    EXPECT_EQ(run(*world, "return crypto.to_hex('\\1') .. crypto.RSA_PKCS1_OAEP_PADDING"), "014");
    EXPECT_NE(world->findClass("LuaQmGameModule"), nullptr);
    EXPECT_NE(world->findClass("LuaCryptoModule"), nullptr);
}

TEST(ScriptBindings, ThreadWorldsHaveCryptoButNoCardGames) {
    auto world = luaUnit::testing::createWorld(true, luaUnit::kThreadWorldMask);
    EXPECT_EQ(run(*world, "return crypto.sum_md5('')"), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(world->findClass("LuaQmGameModule"), nullptr);
    EXPECT_EQ(run(*world, "return package.loaded.qm_game"), "nil");
    EXPECT_EQ(run(*world, "return utf8.len('häßlich')"), "7");
}

}  // namespace
