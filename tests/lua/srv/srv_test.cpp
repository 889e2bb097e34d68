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

// With the process's reply budget, a done function that outlasts it leaves
// the rest of the batch for the next frame, though the results of its first
// queries are all written in one go.
TEST_F(SrvWorlds, AQueryStaysBusyUntilItsDoneFunctionHasRunWhenItsReplySpreadsOverFrames) {
    makeClient(0, vek::ClientMain::kReplyBudgetUs);
    world = makeWorld(luaUnit::kMainWorldMask);
    EXPECT_EQ(run("serve_echo('f')\n"
                  "local c = srv.getClient()\n"
                  "first = c:query(0, 'f', 1, function() spin(5) end)\n"
                  "second = c:query(0, 'f', 2, function(_, v)\n"
                  "    got = v busyInside = second:busy() resultInside = second:getResult()\n"
                  "end)\n"
                  "exchange()\n"
                  "assert(not first:busy() and first:getResult() == 1)\n"
                  "assert(got == nil, 'the whole batch was handed out in one frame')\n"
                  "assert(second:busy(), 'not busy, and its done function has not run')\n"
                  "expect_error(function() second:getResult() end, 'no result')\n"
                  "frames_until(function()\n"
                  "    assert(second:busy() or got == 2, 'busy fell before the done function ran')\n"
                  "    return not second:busy()\n"
                  "end)\n"
                  "assert(got == 2 and second:getResult() == 2 and not second:isError())\n"
                  "assert(busyInside == false and resultInside == 2, 'a done function sees its query finished')"),
              "");
}

TEST_F(SrvWorlds, AScriptThreadWorldsQueryStaysBusyUntilItsDoneFunctionHasRunOnItsThread) {
    makeClient(0, vek::ClientMain::kReplyBudgetUs);
    std::atomic<int> stage{0};
    std::string failure;
    const auto awaitStage = [&stage](int wanted) {
        while (stage < wanted)
            std::this_thread::yield();
    };
    world = makeWorld(luaUnit::kMainWorldMask);
    // First in the batch: a main-world query whose done function outlasts
    // the frame's budget, so the thread world's queries get their results in
    // that frame and their done callbacks in the next.
    EXPECT_EQ(run("serve_echo('f') srv.getClient():query(0, 'f', 0, function() spin(5) end)"), "");
    std::thread scriptThread([&] {
        try {
            auto threadWorld = makeWorld(luaUnit::kThreadWorldMask);
            threadWorld->runString("local c = srv.getClient()\n"
                                   "first = c:query(0, 'f', 1, function(_, v) got1 = v secondBusy = second:busy() end)\n"
                                   "second = c:query(0, 'f', 2, function(_, v) got2 = v end)");
            stage = 1;
            awaitStage(2);
            threadWorld->runString("assert(got1 == nil and got2 == nil)\n"
                                   "assert(first:busy() and second:busy(), 'not busy, and no done function has run')");
            stage = 3;
            awaitStage(4);
            // The client has called both callbacks; the done functions ran
            // at this world's next srv call, in batch order.
            threadWorld->runString("assert(got1 == nil and got2 == nil)\n"
                                   "assert(not first:busy() and got1 == 1 and got2 == 2)\n"
                                   "assert(secondBusy, 'busy while its done function waited behind the first')\n"
                                   "assert(not second:busy() and second:getResult() == 2)");
            lua_settop(threadWorld->state(), 0);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        stage = 5;
    });
    // Only the main thread runs frames; the script thread waits meanwhile.
    // A stage not reached lets the thread run on to its end.
    const auto reached = [&](int wanted) {
        const bool met = mainThread().runUntil([&] { return stage >= wanted; });
        if (!met)
            stage = 5;
        return met;
    };
    if (reached(1)) {
        EXPECT_EQ(run("exchange()"), "");
        stage = 2;
        if (reached(3)) {
            EXPECT_EQ(run("frames_until(function() return not srv.status().sending end)"), "");
            stage = 4;
        }
    }
    scriptThread.join();
    EXPECT_EQ(failure, "");
}

// The back office's credit is a figure of money: a change it cannot hold
// raises, names itself and leaves the credit as it was; every other change
// is made exactly. In both kinds of world.
const char* const kCreditChanges = R"(
    local max, min = math.maxinteger, math.mininteger
    local function setCredit(value)
        IdCreditDec(IdCredit())
        IdCreditInc(value)
        assert(IdCredit() == value)
    end
    local cases = {
        {start = max, call = "IdCreditInc", n = 1},
        {start = max, call = "IdCreditInc", n = max},
        {start = 1, call = "IdCreditInc", n = max},
        {start = -1, call = "IdCreditInc", n = min},
        {start = min, call = "IdCreditInc", n = -1},
        {start = min, call = "IdCreditDec", n = 1},
        {start = max, call = "IdCreditDec", n = -1},
        {start = 0, call = "IdCreditDec", n = min},
        {start = 1, call = "IdCreditDec", n = min},
        {start = max - 1, call = "IdCreditInc", n = 1, gives = max},
        {start = min, call = "IdCreditInc", n = max, gives = -1},
        {start = -1, call = "IdCreditDec", n = min, gives = max},
        {start = min + 1, call = "IdCreditDec", n = 1, gives = min},
        {start = 5, call = "IdCreditDec", n = 7, gives = -2},
        {start = 0, call = "IdCreditInc", n = min, gives = min},
    }
    for _, case in ipairs(cases) do
        setCredit(case.start)
        local label = string.format("%s(%d) from %d", case.call, case.n, case.start)
        local ok, err = pcall(_G[case.call], case.n)
        if case.gives then
            assert(ok and IdCredit() == case.gives, label .. ": " .. tostring(err) .. ", " .. IdCredit())
        else
            local expected = string.format("%s: %d would take the credit %d beyond math.mininteger ... " ..
                                           "math.maxinteger; the credit is left as it was", case.call, case.n,
                                           case.start)
            assert(not ok and err == expected, label .. " raised " .. tostring(err))
            assert(IdCredit() == case.start, label .. " changed the credit to " .. IdCredit())
        end
    end
    expect_error(function() IdCreditInc(1.5) end, "number has no integer representation")
)";

TEST_F(SrvWorlds, ACreditChangeThatTheCreditCannotHoldRaisesAndLeavesIt) {
    for (unsigned mask : {luaUnit::kMainWorldMask, luaUnit::kThreadWorldMask}) {
        world = makeWorld(mask);
        EXPECT_EQ(run(kCreditChanges), "") << mask;
    }
}

TEST_F(SrvWorlds, AScriptThreadWorldHasTheWholeApi) {
    world = makeWorld(luaUnit::kThreadWorldMask);
    EXPECT_EQ(run("assert(type(srv.getClient) == 'function' and type(IdCredit) == 'function')\n"
                  "assert(SERVER_APP == false and APP_BUILDING == false)"),
              "");
}

}  // namespace
