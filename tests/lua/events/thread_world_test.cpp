// Script-thread worlds (mask 8): they get the time functions and oxy.Timer
// on the real-time tick counter, and none of the main world's classes.
#include <gtest/gtest.h>

#include <string>

#include "tests/lua/events/events_test_kit.h"
#include "tests/lua/events/world_helpers.h"

namespace {

using events_test::eval;

TEST(ThreadWorld, HasTimeAndTimerOnly) {
    auto world = events_test::makeWorld(luaUnit::kThreadWorldMask);
    EXPECT_EQ(eval(*world, "return type(oxy.Timer) .. ' ' .. type(oxy.time)"), "table table");
    for (const char* absent : {"oxy.EventDispatcher", "oxy.Event", "oxy.TouchEvent", "oxy.KeyEvent", "oxy.Tween",
                               "oxy.TweenQueue", "oxy.TweensHolder", "oxy.TweenEventLoop", "oxy.Clock",
                               "oxy.AppEvents", "oxy.getAppEvents", "oxy.KeyScanCode", "oxy.keyIsPressed", "oxy.Ease"})
        EXPECT_EQ(eval(*world, std::string("return type(") + absent + ")"), "nil") << absent;
}

TEST(ThreadWorld, TimeEntriesAreFunctions) {
    auto world = events_test::makeWorld(luaUnit::kThreadWorldMask);
    EXPECT_EQ(eval(*world, "return type(oxy.time.now) .. type(oxy.time.toUTC) .. type(oxy.getTimeUTC)"),
              "functionfunctionfunction");
}

TEST(ThreadWorld, TimersFollowTheTickCounterWithinOneStep) {
    events_test::useFakeTimerClocks();
    events_test::setTicks(5000);
    events_test::setEngineTime(77);
    auto world = events_test::makeWorld(luaUnit::kThreadWorldMask);
    ASSERT_EQ(eval(*world, "t = oxy.Timer() return t:delta()"), "0");
    events_test::setTicks(5012);
    EXPECT_EQ(eval(*world, "return t:delta()"), "12");
    // The engine time does not move these timers.
    events_test::setEngineTime(100000);
    EXPECT_EQ(eval(*world, "return t:delta()"), "12");
    // Across the 32-bit wrap of the counter.
    events_test::setTicks(0xFFFFFF00u);
    EXPECT_EQ(eval(*world, "w = oxy.Timer(-5) return w:delta()"), "5");
    events_test::setTicks(0x00000100u);
    EXPECT_EQ(eval(*world, "return w:delta()"), "517");
    EXPECT_EQ(eval(*world, "return tostring(w:elapsedStop(517)) .. ' ' .. tostring(w)"), "true stoped value = 0");
}

TEST(MainWorldTimer, ReadsTheEngineTimeNotTheTicks) {
    events_test::useFakeTimerClocks();
    events_test::setEngineTime(1000);
    events_test::setTicks(1);
    auto world = events_test::makeWorld();
    ASSERT_EQ(eval(*world, "t = oxy.Timer() return t:delta()"), "0");
    events_test::setTicks(999999);
    EXPECT_EQ(eval(*world, "return t:delta()"), "0");
    events_test::setEngineTime(1040);
    EXPECT_EQ(eval(*world, "return t:delta()"), "40");
    // 2^31 - 1 ms is the longest interval a reading holds; the 32-bit clock
    // has wrapped to a negative reading by then.
    events_test::setEngineTime(static_cast<int32_t>(1000u + 0x7FFFFFFFu));
    EXPECT_EQ(eval(*world, "return t:delta()"), "2147483647");
}

}  // namespace
