// The operator's stop in a script world: the stop check is on from the
// world's creation, a script's own debug hook is left in place, and removing
// that hook brings the stop check back.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "base/script_stop.h"
#include "lua/kit/lua_exception.h"
#include "lua/world/lua_context.h"
#include "tests/support/test_world_bindings.h"

namespace {

namespace stop = vek::script_stop;

class ScriptStopWorld : public testing::Test {
protected:
    void SetUp() override { stop::clear(); }
    void TearDown() override { stop::clear(); }

    std::shared_ptr<luaUnit::LuaContext> world = luaUnit::testing::createWorld(true, 2);
    lua_State* L = world->state();
};

TEST_F(ScriptStopWorld, AScriptsOwnHookStaysUntilItRemovesIt) {
    EXPECT_TRUE(stop::isWatching(L));
    world->runString(
        "calls = 0\n"
        "debug.sethook(function() calls = calls + 1 end, '', 10)\n"
        "for i = 1, 1000 do end\n"
        "assert(calls > 0, 'the script hook ran')\n"
        "assert(debug.gethook() ~= nil)");
    EXPECT_FALSE(stop::isWatching(L));
    world->runString("debug.sethook()");
    EXPECT_TRUE(stop::isWatching(L));
    // A hook set on another coroutine leaves this one's stop check alone.
    world->runString(
        "local co = coroutine.create(function() coroutine.yield() end)\n"
        "debug.sethook(co, function() end, '', 10)\n"
        "assert(debug.gethook(co) ~= nil)\n"
        "debug.sethook(co)");
    EXPECT_TRUE(stop::isWatching(L));
}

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
