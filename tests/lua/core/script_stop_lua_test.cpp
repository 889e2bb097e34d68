// The operator's stop in a script world: the world is watched from its
// creation, with no hook while neither a stop nor the script asks for one;
// a script's own debug hook is carried by the stop check: the script's hook
// is called as Lua calls it, and the stop still ends a script that never
// returns.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <ostream>
#include <string>

#include "base/script_stop.h"
#include "lua/kit/lua_exception.h"
#include "lua/world/lua_context.h"
#include "tests/support/test_world_bindings.h"

namespace {

namespace stop = base::script_stop;

class ScriptStopWorld : public testing::Test {
protected:
    void SetUp() override { stop::clear(); }
    void TearDown() override { stop::clear(); }

    std::shared_ptr<luaUnit::LuaContext> world = luaUnit::testing::createWorld(true, 2);
    lua_State* L = world->state();
};

TEST_F(ScriptStopWorld, TheStopCheckCarriesTheScriptsOwnHookUntilItRemovesIt) {
    EXPECT_TRUE(stop::isWatching(L));
    EXPECT_EQ(lua_gethook(L), nullptr);
    world->runString(
        "calls = 0\n"
        "debug.sethook(function() calls = calls + 1 end, '', 10)\n"
        "for i = 1, 1000 do end\n"
        "assert(calls > 0, 'the script hook ran')\n"
        "assert(debug.gethook() ~= nil)");
    EXPECT_TRUE(stop::isWatching(L));
    EXPECT_NE(lua_gethook(L), nullptr);
    world->runString("debug.sethook() assert(debug.gethook() == nil)");
    EXPECT_TRUE(stop::isWatching(L));
    EXPECT_EQ(lua_gethook(L), nullptr);
    // A hook set on another coroutine leaves this one's alone.
    world->runString(
        "local co = coroutine.create(function() coroutine.yield() end)\n"
        "debug.sethook(co, function() end, '', 10)\n"
        "assert(debug.gethook(co) ~= nil and debug.gethook() == nil)\n"
        "debug.sethook(co)");
    EXPECT_TRUE(stop::isWatching(L));
}

// Each hook a script can set, over a loop and over one that catches every
// error: a pending stop ends both long before their end (they run some
// million instructions, the stop ends them within a few thousand), the
// hook having run until then.
struct HookedLoop {
    const char* name;
    const char* hook;
    const char* loop;
};

void PrintTo(const HookedLoop& loop, std::ostream* out) { *out << loop.name; }

class ScriptStopUnderOwnHook : public ScriptStopWorld, public testing::WithParamInterface<HookedLoop> {};

TEST_P(ScriptStopUnderOwnHook, APendingStopEndsTheLoop) {
    const std::string warmUp = "for i = 1, 100000 do local x = math.abs(i) end";
    world->runString(std::string("calls = 0\ndebug.sethook(function() calls = calls + 1 end, ") + GetParam().hook +
                     ")\n" + warmUp + "\nassert(calls > 0)\n");
    ASSERT_TRUE(stop::request());
    try {
        world->runString(GetParam().loop);
        ADD_FAILURE() << "the loop ran to its end";
    } catch (const LuaIntf::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find(stop::kStopMessage), std::string::npos) << e.what();
    }
    // Taken, the stop ends nothing more and the script's hook runs again.
    ASSERT_TRUE(stop::take());
    world->runString("local before = calls " + warmUp + " assert(calls > before)");
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, ScriptStopUnderOwnHook,
    testing::Values(HookedLoop{"Calls", "'c'", "for i = 1, 300000 do local x = math.abs(1) end"},
                    HookedLoop{"Returns", "'r'", "for i = 1, 30000 do pcall(function() for j = 1, 30 do end end) end"},
                    HookedLoop{"Lines", "'l'", "for i = 1, 1000000 do end"},
                    HookedLoop{"EveryInstruction", "'', 1", "for i = 1, 300000 do pcall(error) end"},
                    HookedLoop{"AboveTheCheckInterval", "'', 100000", "for i = 1, 1000000 do end"},
                    HookedLoop{"AllInACoroutine", "'crl', 5000",
                               "local co = coroutine.wrap(function() for i = 1, 300000 do end end) co()"}),
    [](const testing::TestParamInfo<HookedLoop>& info) { return std::string(info.param.name); });

TEST_F(ScriptStopWorld, ALoopAfterTheScriptsHookIsGoneIsEnded) {
    ASSERT_TRUE(stop::request());
    try {
        world->runString("debug.sethook(function() end, '', 100) debug.sethook() while true do end");
        ADD_FAILURE() << "no error";
    } catch (const LuaIntf::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find(stop::kStopMessage), std::string::npos) << e.what();
    }
}

}  // namespace
