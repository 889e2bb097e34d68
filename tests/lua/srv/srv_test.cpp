// Every script of scripts/ in a main world of its own against the fake
// back-office server (a script passes when it runs to its end); and what a
// script cannot arrange itself: the "ping_ms" age rule, two worlds sharing
// the client, and a script-thread world whose done functions run on its
// own thread.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <atomic>
#include <thread>

#include "lua/world/lua_class_registry.h"
#include "srv_world.h"
#include "tests/support/lua_script_test.h"

namespace {

using srv_test::SrvWorld;

class SrvScripts : public SrvWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(SrvScripts, Runs) {
    world = makeWorld(luaUnit::kMainWorldMask);
    try {
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, SrvScripts, ::testing::ValuesIn(luaUnit::testing::listScripts(VEK_SRV_SCRIPTS)),
                         luaUnit::testing::scriptCaseName);

class SrvWorlds : public SrvWorld {};

TEST_F(SrvWorlds, AQueryIsSentOnlyOncePingMsHavePassedSinceItWasMade) {
    makeClient(500);
    world = makeWorld(luaUnit::kMainWorldMask);
    EXPECT_EQ(run("serve_echo('f')\n"
                  "set_now(1000) old = srv.getClient():query(0, 'f', 'old')\n"
                  "set_now(1200) young = srv.getClient():query(0, 'f', 'young')\n"
                  "set_now(1499) frames(3)\n"
                  "assert(#requests() == 0, 'sent too early')\n"
                  "set_now(1500) exchange()\n"
                  "local r = requests()\n"
                  "assert(#r == 1 and #r[1].queries == 1, 'only the old query goes')\n"
                  "assert(old:getResult() == 'old' and young:busy())\n"
                  "set_now(1700) exchange()\n"
                  "assert(young:getResult() == 'young')"),
              "");
}

TEST_F(SrvWorlds, AWorldThatEndsDropsOnlyItsOwnDoneFunctions) {
    world = makeWorld(luaUnit::kMainWorldMask);
    std::shared_ptr<luaUnit::LuaContext> other = makeWorld(luaUnit::kMainWorldMask);
    EXPECT_EQ(run("serve_echo('f')\n"
                  "calls = 0\n"
                  "q = srv.getClient():query(0, 'f', 1, function() calls = calls + 1 end)"),
              "");
    other->runString("gone = srv.getClient():query(0, 'f', 2, function() error('a released world ran') end)");
    lua_settop(other->state(), 0);
    other.reset();
    EXPECT_EQ(run("exchange() assert(calls == 1, calls)"), "");
}

TEST_F(SrvWorlds, DoneFunctionsOfAScriptThreadWorldRunOnItsThread) {
    std::atomic<int> stage{0};
    std::string failure;
    world = makeWorld(luaUnit::kMainWorldMask);
    EXPECT_EQ(run("serve_echo('f')"), "");
    std::thread scriptThread([&] {
        try {
            auto threadWorld = makeWorld(luaUnit::kThreadWorldMask);
            threadWorld->runString("q = srv.getClient():query(0, 'f', 'from a thread', function(_, v) result = v end)");
            stage = 1;
            while (stage != 2)
                std::this_thread::yield();
            // The reply was processed on the main thread; the done function
            // waits for this world's next srv call.
            threadWorld->runString("assert(result == nil) assert(q:busy() == false)\n"
                                   "assert(result == 'from a thread', tostring(result))");
            lua_settop(threadWorld->state(), 0);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        stage = 3;
    });
    // Only the main thread exchanges; the script thread waits meanwhile.
    ASSERT_TRUE(mainThread().runUntil([&] { return stage == 1 || stage == 3; }));
    EXPECT_EQ(run("exchange()"), "");
    stage = 2;
    scriptThread.join();
    EXPECT_EQ(failure, "");
}

TEST_F(SrvWorlds, AScriptThreadWorldHasTheWholeApi) {
    world = makeWorld(luaUnit::kThreadWorldMask);
    EXPECT_EQ(run("assert(type(srv.getClient) == 'function' and type(IdCredit) == 'function')\n"
                  "assert(SERVER_APP == false and APP_BUILDING == false)"),
              "");
}

}  // namespace
