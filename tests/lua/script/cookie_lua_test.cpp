/*
 * Runs Lua chunks against oxy.Cookie and checks what load and save return, raise and leave in the
 * cookie file. The fixture sets up a private home, then the process-wide store, then a main world
 * whose scripts reach that store. A value passes through the serializer into the store's file and
 * back, and the tests break that path at different points. Values that can't be encoded or decoded
 * raise errors, whereas a file that can't be read or written gives nil or false with a message.
 */
#include "lua/script/cookie_lua.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lua/script/lua_serializer.h"
#include "lua/world/lua_context.h"
#include "script/cookie_store.h"
#include "tests/script/cookie_home.h"
#include "tests/support/test_world_bindings.h"

namespace {

using script::VekCookie;

// Runs a chunk in the world; its results joined with "|" through tostring,
// or "error: " and the message.
std::string run(luaUnit::LuaContext& world, const std::string& code) {
    lua_State* L = world.state();
    // Results are counted from this height, and both exits restore it, so tests can call the
    // helper with values of their own on the stack.
    const int base = lua_gettop(L);
    // Compile and run errors both leave their message on top, so one branch serves both.
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK ||
        lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) {
        std::string message = std::string("error: ") + lua_tostring(L, -1);
        lua_settop(L, base);
        return message;
    }
    std::string out;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
        if (i > base + 1)
            out += "|";
        // luaL_tolstring pushes the string it returns. The pop must follow the copy and come
        // before the loop reads lua_gettop again, or that string would be counted as a result.
        out += luaL_tolstring(L, i, nullptr);
        lua_pop(L, 1);
    }
    lua_settop(L, base);
    return out;
}

class CookieModule : public testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<VekCookie>();
        VekCookie::setInstance(store);
        world = luaUnit::testing::createWorld(true, luaUnit::kMainWorldMask);
    }
    void TearDown() override {
        // The world goes first, so that its teardown still finds a store.
        world.reset();
        VekCookie::setInstance(nullptr);
    }

    // Declared first, so the home is set up before the other members and outlives them.
    cookie_test::PinnedHome home;
    std::shared_ptr<VekCookie> store;
    std::shared_ptr<luaUnit::LuaContext> world;
};

// Opening the module again (a second binding pass) keeps the one table.
TEST_F(CookieModule, OpeningAgainReusesTheTable) {
    lua_State* L = world->state();
    engine::openCookieModule(L);
    lua_getglobal(L, "oxy");
    lua_getfield(L, -1, "Cookie");
    // openCookieModule leaves its table on the stack; with oxy and oxy.Cookie pushed above, it
    // sits at -3.
    EXPECT_TRUE(lua_rawequal(L, -1, -3));
    lua_settop(L, 0);
    EXPECT_EQ(run(*world, "return type(oxy.Cookie.load), type(oxy.Cookie.save)"), "function|function");
}

TEST_F(CookieModule, RegisteredForTheMainWorldOnly) {
    EXPECT_NE(world->findClass(engine::kCookieClassName), nullptr);
    auto threadWorld = luaUnit::testing::createWorld(true, luaUnit::kThreadWorldMask);
    EXPECT_EQ(threadWorld->findClass(engine::kCookieClassName), nullptr);
    // A world without the module may have no oxy table at all, so the lookup is guarded.
    EXPECT_EQ(run(*threadWorld, "return oxy == nil or oxy.Cookie == nil"), "true");
}

TEST_F(CookieModule, NothingSavedGivesANewEmptyTableEachCall) {
    EXPECT_EQ(run(*world, "local a, b = oxy.Cookie.load(), oxy.Cookie.load(1, 2)\n"
                          "return type(a), next(a) == nil, rawequal(a, b)"),
              "table|true|false");
}

TEST_F(CookieModule, ValuesRoundTrip) {
    // Number types can change on the way: 100 returns as an integer, 1000 as the float 1000.0. A
    // saved nil loads as nil, unlike an empty store, which loads as an empty table. The string
    // keeps its zero byte: 4 + 1 + 9 = 14.
    const struct {
        const char* save;
        const char* check;
        const char* result;
    } cases[] = {
        {"{a = 1, b = {'x'}}", "return v.a, v.b[1], #v.b, math.type(v.a)", "1|x|1|integer"},
        {"nil", "return v == nil, type(v)", "true|nil"},
        {"100", "return math.type(v), v", "integer|100"},
        {"1000", "return math.type(v), v", "float|1000.0"},
        {"2.5", "return v", "2.5"},
        {"'text\\0with zero'", "return #v", "14"},
        {"false", "return v", "false"},
        {"{}", "return type(v), next(v) == nil", "table|true"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(*world, std::string("return oxy.Cookie.save(") + c.save + ")"), "true") << c.save;
        EXPECT_EQ(run(*world, std::string("local v = oxy.Cookie.load()\n") + c.check), c.result) << c.save;
    }
}

TEST_F(CookieModule, SavedValueSurvivesAProcessRestart) {
    ASSERT_EQ(run(*world, "return oxy.Cookie.save({a = 1, b = {'x'}})"), "true");
    // Only the file can carry the value over: world and process-wide store are both replaced,
    // while home stays the same.
    world.reset();
    // A new store and a new world, as after the process has started again.
    VekCookie::setInstance(std::make_shared<VekCookie>());
    world = luaUnit::testing::createWorld(true, luaUnit::kMainWorldMask);
    EXPECT_EQ(run(*world, "local v = oxy.Cookie.load() return v.a, v.b[1]"), "1|x");
}

TEST_F(CookieModule, UnsupportedValuesRaiseAndKeepTheStoredOne) {
    ASSERT_EQ(run(*world, "return oxy.Cookie.save('kept')"), "true");
    // The colon call passes the module table itself, which holds functions, so it fails like the
    // table with print in it. One unsupported value inside a table refuses the whole save.
    for (const char* call : {"oxy.Cookie.save()", "oxy.Cookie:save()", "oxy.Cookie.save(print)",
                             "oxy.Cookie.save({f = print})", "oxy.Cookie.save(coroutine.create(print))"}) {
        const std::string result = run(*world, call);
        EXPECT_NE(result.find("serialize: structure contains unsupported data types"), std::string::npos)
            << call << " -> " << result;
    }
    EXPECT_EQ(run(*world, "return oxy.Cookie.load()"), "kept");
}

TEST_F(CookieModule, UnreadablePayloadRaisesTheReaderError) {
    // A payload that passes the file's checks but is no valid encoding: a
    // serialised string cut short.
    lua_State* L = world->state();
    lua_pushliteral(L, "a string of some length");
    std::string payload = qm2::serializeLua(L, -1, false);
    lua_pop(L, 1);
    payload.resize(payload.size() - 3);
    // Saving through the store wraps the cut payload in a valid file, so load gets as far as the
    // decoder.
    ASSERT_TRUE(store->save(payload));
    const std::string result = run(*world, "return oxy.Cookie.load()");
    EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
    EXPECT_NE(result.find("unserialize error "), std::string::npos) << result;
}

TEST_F(CookieModule, FailedWriteReturnsFalseAndAMessage) {
    const std::string blocked = home.root() + "/blocked";
    // A plain file where a folder is needed makes creating the folder fail.
    cookie_test::writeBytes(blocked, "a file, not a folder");
    engine::file::getWritableFileSystem().setPath((blocked + "/").c_str());
    const std::string result = run(*world, "return oxy.Cookie.save(1)");
    EXPECT_EQ(result.rfind("false|oxy.Cookie: the cookie file could not be written: can't create folder " + blocked, 0),
              0u)
        << result;
    EXPECT_NE(result.find("Not a directory"), std::string::npos) << result;
}

// A cookie file that is there but cannot be read (here a folder in its
// place; a disk's read error the same) is no empty store: a script that
// took it for one would save over it.
TEST_F(CookieModule, AFileThatCannotBeReadIsNilAndAMessageNotAnEmptyStore) {
    ASSERT_TRUE(store->save("kept"));
    const std::string path = home.dataFolder() + store->fileName();
    std::filesystem::rename(path, path + ".aside");
    std::filesystem::create_directory(path);
    EXPECT_EQ(run(*world, "return oxy.Cookie.load()"),
              "nil|oxy.Cookie: the cookie file could not be read: not a regular file");
}

// A torn, emptied or zeroed file is no empty store either: the script is
// told why, and the file stays as it is until the script saves anew.
TEST_F(CookieModule, AFileWithNoPayloadIsNilAndWhy) {
    ASSERT_TRUE(store->save("kept"));
    const std::string path = home.dataFolder() + store->fileName();
    const std::string good = cookie_test::readBytes(path);
    struct Row {
        std::string bytes;
        const char* told;
    };
    const Row rows[] = {
        {"", "nil|oxy.Cookie: the cookie file could not be read: the file is empty"},
        {std::string(good.size(), '\0'), "nil|oxy.Cookie: the cookie file could not be read: the file holds only zero bytes"},
        {good.substr(0, 8), "nil|oxy.Cookie: the cookie file could not be read: the file is damaged"},
    };
    for (const Row& row : rows) {
        cookie_test::writeBytes(path, row.bytes);
        const std::string result = run(*world, "return oxy.Cookie.load()");
        EXPECT_EQ(result.rfind(row.told, 0), 0u) << result;
    }
    // The file still holds the last damaged row here, so this shows that a save doesn't need a
    // readable file to replace.
    EXPECT_EQ(run(*world, "return oxy.Cookie.save('anew')"), "true");
    EXPECT_EQ(run(*world, "return oxy.Cookie.load()"), "anew");
}

TEST_F(CookieModule, NoStoreIsAnError) {
    // The world was created with a store present, so the error shows that load looks the store up
    // when called.
    VekCookie::setInstance(nullptr);
    const std::string result = run(*world, "return oxy.Cookie.load()");
    EXPECT_NE(result.find("the cookie store has not been created"), std::string::npos) << result;
}

}  // namespace
