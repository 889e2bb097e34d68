// oxy.Run in real script worlds: what a post leaves in the run state, the
// warning as scripts read it, the main-script names, and script existence.
#include <gtest/gtest.h>

#include "base/vek_params.h"
#include "bundle/compiled_bundle.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "lua/script/lua_serializer.h"
#include "tests/support/lua_script_test.h"

namespace {

// The run state, the bundle and the current parameters are process-wide. Tear-down drops all
// three, so a test may set them without cleaning up itself.
class RunLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        vek::RunState::instance().clear();
        world = luaUnit::testing::makeHeadlessWorld(RUN_TEST_TREE);
    }
    void TearDown() override {
        world.reset();
        vek::RunState::instance().clear();
        bundle::ResCollector::instance().releaseBundle();
        base::VekParams::setCurrent(nullptr);
    }
    void run(const std::string& chunk) {
        world->runString(chunk);
        lua_settop(world->state(), 0);
    }
    // The posted data read back as a Lua value, left on the stack.
    void pushPostedData() {
        qm2::unserializeLuaPush(world->state(), vek::RunState::instance().runData);
    }

    std::shared_ptr<luaUnit::LuaContext> world;
};

TEST_F(RunLuaTest, APostFillsTheRequestSlot) {
    // The first call only makes a value; calling that value is what posts the request. With no
    // argument the posted data is empty.
    run("oxy.Run('config')()");
    EXPECT_EQ(vek::RunState::instance().mainScriptName, "config");
    EXPECT_EQ(vek::RunState::instance().runData, "");

    // A function inside a table is left out, and the rest of the table is still written: f reads
    // back as nil, level as 3.
    run("oxy.Run('game2')({ level = 3, f = function() end, 'a' })");
    EXPECT_EQ(vek::RunState::instance().mainScriptName, "game2");
    pushPostedData();
    lua_State* L = world->state();
    ASSERT_TRUE(lua_istable(L, -1));
    lua_getfield(L, -1, "level");
    EXPECT_EQ(lua_tointeger(L, -1), 3);
    // The value of level now lies on top, so the table has moved down to -2.
    lua_getfield(L, -2, "f");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);

    // A function alone is written as nil, the same bytes nil gives.
    run("oxy.Run('game3')(print)");
    // The expected bytes come from the serializer itself, so the test does not depend on their
    // format.
    lua_pushnil(L);
    EXPECT_EQ(vek::RunState::instance().runData, qm2::serializeLua(L, -1, true));
    lua_settop(L, 0);
}

// Data the serializer cannot write for its depth is refused at the call,
// where the script can still act on it, and the request stays as it was;
// 200 tables deep is written.
TEST_F(RunLuaTest, DataNestedTooDeeplyRaisesAndRequestsNothing) {
    // A valid request goes in first, so that a refused one has something it could wrongly
    // overwrite.
    run("oxy.Run('config')({1})");
    const std::string posted = vek::RunState::instance().runData;
    // The accepted depth must stay last: it replaces the config request that the refused rows
    // compare with.
    const std::pair<int, const char*> cases[] = {{201, "serialize: structure nested too deeply"},
                                                  {100000, "serialize: structure nested too deeply"},
                                                  {200, nullptr}};
    for (const auto& [depth, error] : cases) {
        // The first table counts as depth 1 and the loop adds one for each step from 2, so 200
        // means exactly 200 tables. Only the post runs inside pcall, with the value already made
        // outside it.
        const std::string chunk = "local t = {} for i = 2, " + std::to_string(depth) +
                                  " do t = {t} end\n"
                                  "local ok, why = pcall(oxy.Run('deep'), t)\n"
                                  "return ok, why";
        lua_State* L = world->state();
        // Not run(), which would clear the two results the checks below read: ok at -2 and the
        // message at -1.
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), LUA_OK) << depth;
        if (error) {
            EXPECT_FALSE(lua_toboolean(L, -2)) << depth;
            // The default text stands in for a nil message, from which a std::string could not be
            // built.
            EXPECT_NE(std::string(luaL_optstring(L, -1, "")).find(error), std::string::npos) << depth;
            EXPECT_EQ(vek::RunState::instance().mainScriptName, "config") << depth;
            EXPECT_EQ(vek::RunState::instance().runData, posted) << depth;
        } else {
            EXPECT_TRUE(lua_toboolean(L, -2)) << depth;
            EXPECT_EQ(vek::RunState::instance().mainScriptName, "deep") << depth;
        }
        lua_settop(L, 0);
    }
}

TEST_F(RunLuaTest, MakingAValuePostsNothingAndTheLastPostWins) {
    run("local r = oxy.Run('x', 5)");
    EXPECT_EQ(vek::RunState::instance().mainScriptName, "");
    // There is one request slot and no queue: the second post replaces the first, so the data
    // reads back as 2.
    run("oxy.Run('same')(1) oxy.Run('same')(2)");
    pushPostedData();
    EXPECT_EQ(lua_tointeger(world->state(), -1), 2);
    lua_settop(world->state(), 0);
}

TEST_F(RunLuaTest, ScriptsReadThePendingWarning) {
    vek::RunState::instance().setWarning(vek::WT_OTHER, "Main script not found");
    run("local code, text = oxy.Run.getWarningInfo() assert(code == 4 and text == 'Main script not found')");
    // Reading changes nothing.
    EXPECT_TRUE(vek::RunState::instance().hasWarning());
    // Reading the warning does not mark it as shown either.
    EXPECT_FALSE(vek::RunState::instance().isWarningShown());
}

// The bundle's name wins unless the build parameter is debug; then the main parameter does. The
// store and the bundle are changed in place after being installed, and the next script call sees
// the change.
TEST_F(RunLuaTest, MainScriptNamesComeFromTheBundleOrTheParameter) {
    auto store = std::make_shared<base::VekParams>();
    store->setString("main", "param/main");
    base::VekParams::setCurrent(store);
    auto bundle = std::make_shared<bundle::CompiledScripts>();
    bundle->mainScript = "games/slot/main";
    bundle->mainScriptSrv = "srv/main";
    bundle::ResCollector::instance().setBundle(bundle);

    // The second result is the folder with its slash: games/slot/main gives games/slot/, and a
    // name without a slash gives an empty text.
    run("local n, d = oxy.Run.getMainScriptName() assert(n == 'games/slot/main' and d == 'games/slot/', n .. '|' .. d)");
    store->setString("build", "debug");
    run("local n, d = oxy.Run.getMainScriptName() assert(n == 'param/main' and d == 'param/', n .. '|' .. d)");
    store->setString("main", "plain");
    run("local n, d = oxy.Run.getMainScriptName() assert(n == 'plain' and d == '', n .. '|' .. d)");
    // The build is still debug here, yet the server name comes from the bundle.
    run("assert(oxy.Run.getMainScriptSrvName() == 'srv/main')");
    bundle->mainScriptSrv.clear();
    // An empty name gives no value at all, which select tells apart from a single nil.
    run("assert(select('#', oxy.Run.getMainScriptSrvName()) == 0)");
}

TEST_F(RunLuaTest, ScriptExistenceResolvesAgainstTheCallingChunk) {
    // Run on the world directly, because run() would clear the table this chunk returns. The
    // argument true leaves that table on the stack.
    world->runFile("/a/b/c.lua", true);
    lua_State* L = world->state();
    ASSERT_TRUE(lua_istable(L, -1));
    const std::pair<const char*, bool> expected[] = {{"up", true}, {"here", true}, {"absolute", true}, {"missing", false}};
    for (const auto& [field, value] : expected) {
        lua_getfield(L, -1, field);
        EXPECT_EQ(lua_toboolean(L, -1) != 0, value) << field;
        lua_pop(L, 1);
    }
    // Unlike the fields above, this one holds an error text, and the test only looks for the words
    // bad path in it.
    lua_getfield(L, -1, "climbError");
    ASSERT_TRUE(lua_isstring(L, -1));
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad path"), std::string::npos);
    lua_settop(L, 0);
}

// The same tree as the other tests use, so only the world mask can account for the missing
// oxy.Run.
TEST_F(RunLuaTest, ScriptThreadWorldsHaveNoRun) {
    auto threadWorld = luaUnit::testing::makeHeadlessWorld(RUN_TEST_TREE, luaUnit::kThreadWorldMask);
    threadWorld->runString("assert(oxy == nil or oxy.Run == nil)");
}

}  // namespace
