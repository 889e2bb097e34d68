/*
 * Checks the tick arithmetic on hand-made start records, where results are exact, and then the
 * live clocks, where only bounds can be asserted. The 32-bit tick is expected to equal the low 32
 * bits of the 64-bit one. The live tests depend on the order of their readings.
 */
#include "script/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, TickArithmeticAddsNegativeNanosecondDifferences) {
    // The late nanosecond part makes most rows borrow from the seconds: 102 s, 0 ns gives 2000 -
    // 900 = 1100.
    script::ClockStartRecord start{100, 900000000, 0};
    struct Case { int64_t seconds, nanoseconds, expected; } cases[] = {
        {100, 900000000, 0},
        {101, 100000000, 200},      // 1000 - 800
        {101, 899999999, 1000},     // -1 ns truncates toward zero
        {101, 100000001, 201},      // 1000 - 799.999999 truncated to 799
        {102, 0, 1100},
        {100, 950000000, 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(script::detail::elapsedMs64(start, c.seconds, c.nanoseconds), c.expected);
        EXPECT_EQ(script::detail::elapsedMs32(start, c.seconds, c.nanoseconds), static_cast<uint32_t>(c.expected));
    }
}

TEST(Clock, ThirtyTwoBitTickWrapsWhileSixtyFourBitKeepsCounting) {
    script::ClockStartRecord start{0, 0, 0};
    // 4294968 s is 4,294,968,000 ms: 704 ms past the 32-bit wrap.
    EXPECT_EQ(script::detail::elapsedMs64(start, 4294968, 0), 4294968000ll);
    EXPECT_EQ(script::detail::elapsedMs32(start, 4294968, 0), 704u);
    // 4294967 s and 296 ms make 4,294,967,296 ms, exactly 2^32, so the low 32 bits are zero.
    EXPECT_EQ(script::detail::elapsedMs32(start, 4294967, 296000000), 0u);
}

TEST(Clock, CountsFromProcessStart) {
    // The test process has just started, so the tick count is far below a day.
    EXPECT_LT(script::getTickMs64(), 86400000);
    EXPECT_GE(script::getTickMs64(), 0);
    EXPECT_LE(script::getTickMs(), 86400000u);
    // Read before sinceStart: a later reading can only be equal or larger, unless the system clock
    // is set back.
    int64_t now = script::getSystemTimeMs();
    int64_t sinceStart = script::getSystemTimeMsSinceStart();
    EXPECT_GE(sinceStart, 0);
    EXPECT_GE(sinceStart, now - script::clockStart().systemMilliseconds);
}

TEST(Clock, SystemTimeIsAfterTheYear2020) { EXPECT_GT(script::getSystemTimeMs(), 1577836800000ll); }

TEST(Clock, SleepAdvancesTheMonotonicClock) {
    int64_t before = script::getTickMs64();
    script::sleepMs(0);
    script::sleepMs(20);
    EXPECT_GE(script::getTickMs64() - before, 20);
}

}  // namespace
