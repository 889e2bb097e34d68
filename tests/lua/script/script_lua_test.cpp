#include "lua/script/script_lua.h"

#include "lua/world/lua_context.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    const script_bindings::Registration* r = script_bindings::registrations();
    ASSERT_STREQ(r[0].name, "LuaQmGameModule");
    EXPECT_EQ(r[0].mask, 6);
    ASSERT_STREQ(r[1].name, "LuaCryptoModule");
    EXPECT_EQ(r[1].mask, 14);
    EXPECT_EQ(r[2].name, nullptr);
}

TEST(ScriptBindings, MainWorldHasUtf8QmGameAndCrypto) {
    auto world = luaUnit::LuaContext::create(true, luaUnit::kMainWorldMask);
    EXPECT_EQ(run(*world, "return utf8.width('中') .. ' ' .. utf8.find('café', 'é')"), "2 4");
    EXPECT_EQ(run(*world, "return require('qm_game').card_make(3, 14)"), "52");
    EXPECT_EQ(run(*world, "return qm_game"), "nil");
    EXPECT_EQ(run(*world, "return crypto.to_hex('\\1') .. crypto.RSA_PKCS1_OAEP_PADDING"), "014");
    EXPECT_NE(world->findClass("LuaQmGameModule"), nullptr);
    EXPECT_NE(world->findClass("LuaCryptoModule"), nullptr);
}

TEST(ScriptBindings, ThreadWorldsHaveCryptoButNoCardGames) {
    auto world = luaUnit::LuaContext::create(true, luaUnit::kThreadWorldMask);
    EXPECT_EQ(run(*world, "return crypto.sum_md5('')"), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(world->findClass("LuaQmGameModule"), nullptr);
    EXPECT_EQ(run(*world, "return package.loaded.qm_game"), "nil");
    EXPECT_EQ(run(*world, "return utf8.len('häßlich')"), "7");
}

}  // namespace
