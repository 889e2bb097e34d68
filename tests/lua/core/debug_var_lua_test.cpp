// oxy.DebugVar in real worlds: what is logged when markers go, in which
// order and with which count, what a marker that stays or is pinged logs,
// how names are taken, and that the count spans worlds.
#include <gtest/gtest.h>

#include <string>

#include "lua/core/debug_var_lua.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/stdout_capture.h"

namespace {

using test_support::StdoutCapture;

class DebugVars : public testing::Test {
protected:
    // The count belongs to the process and not to a world, so the tests compare with the value
    // found at their start instead of with 0.
    void SetUp() override {
        world = luaUnit::testing::makeHeadlessWorld("/nonexistent");
        base = lua::core::debugVarCount();
    }

    // Runs the chunk; its Lua error fails the test.
    void run(const std::string& chunk) {
        try {
            world->runString(chunk);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        // A value a chunk left on the stack would stay reachable for the collector, and a marker
        // among them would never go.
        lua_settop(world->state(), 0);
    }
    // The expected log line, with count given relative to base: with base 0, destroyed(1, "a") is
    // "destroy (1): a" and a newline.
    std::string destroyed(int count, const std::string& name) const {
        return "destroy (" + std::to_string(base + count) + "): " + name + "\n";
    }

    std::shared_ptr<luaUnit::LuaContext> world;
    int base = 0;
};

TEST_F(DebugVars, EachMarkerGoneLogsItsNameAndTheCountStillAlive) {
    run("a = oxy.DebugVar('a') b = oxy.DebugVar('b')");
    EXPECT_EQ(lua::core::debugVarCount(), base + 2);
    StdoutCapture out;
    // The markers are dropped one at a time with full collections between, which fixes the order:
    // b is still alive when a goes, so the counts are 1 and then 0.
    run("a = nil collectgarbage() collectgarbage() b = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(out.text(), destroyed(1, "a") + destroyed(0, "b"));
    EXPECT_EQ(lua::core::debugVarCount(), base);
}

TEST_F(DebugVars, AMarkerStillHeldOrPingedLogsNothing) {
    StdoutCapture out;
    // The global keeps the marker reachable through both collections. select("#", ...) counts
    // results, so ping must return nothing at all, not even a nil.
    run(R"(
        kept = oxy.DebugVar("kept")
        assert(select("#", kept:ping()) == 0)
        collectgarbage() collectgarbage()
    )");
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(lua::core::debugVarCount(), base + 1);
}

TEST_F(DebugVars, ANumberNameIsItsTextAndOtherValuesAreRefused) {
    StdoutCapture out;
    // The raw string needs its own delimiter, as the last expected message contains a parenthesis
    // followed by a quote. The name is argument #2 because a call on the class passes the class
    // itself first.
    run(R"lua(
        oxy.DebugVar(12) collectgarbage() collectgarbage()
        oxy.DebugVar(1.5) collectgarbage() collectgarbage()
        for _, bad in ipairs({{}, true, print}) do
            expect_error(function() oxy.DebugVar(bad) end, "bad argument #2")
        end
        expect_error(function() oxy.DebugVar() end, "bad argument #2")
        expect_error(function() oxy.DebugVar.ping(5) end, "bad argument #1 to 'ping' (oxy.DebugVar expected, got number)")
    )lua");
    // Each marker is collected before the next is made, so both log 0. The refused calls add
    // neither a line nor a count.
    EXPECT_EQ(out.text(), destroyed(0, "12") + destroyed(0, "1.5"));
    EXPECT_EQ(lua::core::debugVarCount(), base);
}

TEST_F(DebugVars, TheCountSpansWorldsAndTheMarkersOfAClosedWorldCountDown) {
    run("x = oxy.DebugVar('x') y = oxy.DebugVar('y')");
    auto next = luaUnit::testing::makeHeadlessWorld("/nonexistent");
    next->runString("z = oxy.DebugVar('z')");
    {
        // This capture ends with its block, before the one for the second world starts.
        StdoutCapture out;
        world.reset();
        const std::string text = out.text();
        // Three markers are alive, so the first to go leaves 2 and the next leaves 1, with z still
        // held by the other world. Either order of x and y is accepted.
        EXPECT_TRUE(text == destroyed(2, "x") + destroyed(1, "y") || text == destroyed(2, "y") + destroyed(1, "x"))
            << text;
    }
    StdoutCapture out;
    next.reset();
    EXPECT_EQ(out.text(), destroyed(0, "z"));
}

// A script thread's world has neither the markers nor oxy.thread.
TEST(DebugVarWorlds, OnlyTheMainWorldHasTheMarkersAndTheThreadModule) {
    auto thread = luaUnit::testing::createWorld(true, luaUnit::kThreadWorldMask);
    thread->runString("assert(oxy.DebugVar == nil and oxy.thread == nil)");
    auto main = luaUnit::testing::createWorld(true, luaUnit::kMainWorldMask);
    main->runString("assert(oxy.DebugVar ~= nil and type(oxy.thread.setCurrentCo) == 'function')");
}

}  // namespace
