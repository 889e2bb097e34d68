/*
 * Feeds failure times in milliseconds to a RestartRule and checks its answer after each: a gap of
 * at most 10000 from the previous failure extends the run, a longer one restarts it at one.
 */
#include "app/restart_rule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using host::RestartRule;

struct Case {
    const char* name;
    std::vector<uint32_t> ticks;  // the failures, in order
    std::vector<bool> giveUp;     // the answer after each
};

TEST(RestartRule, GivesUpAtTheThirdFailureWithinTenSecondsOfItsPredecessor) {
    // In the wrap case the last gap is 0x00000800 - 0xFFFFFF00 = 0x900, 2304 ms in unsigned
    // arithmetic, so the run reaches three.
    const std::vector<Case> cases = {
        {"three at once", {5000, 5000, 5000}, {false, false, true}},
        {"exactly 10000 ms apart", {0, 10000, 20000}, {false, false, true}},
        {"10001 ms restarts the count", {0, 10000, 20001, 20002, 20003}, {false, false, false, false, true}},
        {"slow failures never give up", {0, 10001, 20002, 30003, 40004}, {false, false, false, false, false}},
        {"the tick counter wraps", {0xFFFFF000u, 0xFFFFFF00u, 0x00000800u}, {false, false, true}},
        {"a long pause, then a burst", {0, 50000, 50001, 50002}, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        // A fresh rule for each case, since the count carries over between calls.
        RestartRule rule;
        for (size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_EQ(rule.onFailure(c.ticks[i]), c.giveUp[i]) << c.name << ", failure " << i + 1;
    }
}

TEST(RestartRule, FirstFailureCountsOne) {
    RestartRule rule;
    EXPECT_FALSE(rule.onFailure(123456));
    EXPECT_EQ(rule.count(), 1);
}

}  // namespace
