// The one rate limit of failure lines that repeat: the first at once, the
// rest counted and told in one line once a quiet spell has passed.
#include <gtest/gtest.h>

#include "base/repeat_limiter.h"

namespace {

TEST(RepeatLimiter, TellsTheFirstFailureAtOnceAndTheRestInOneLineEveryQuietSpell) {
    base::RepeatLimiter limiter(10000);
    EXPECT_EQ(limiter.admit(0), 1u);
    EXPECT_EQ(limiter.admit(100), 0u);
    EXPECT_EQ(limiter.admit(9000), 0u);
    EXPECT_EQ(limiter.due(9999), 0u);
    EXPECT_EQ(limiter.due(10000), 2u) << "the two held back, told by the tick";
    EXPECT_EQ(limiter.due(30000), 0u) << "nothing new";
    EXPECT_EQ(limiter.admit(30000), 1u) << "a quiet spell has passed";
    EXPECT_EQ(limiter.admit(30001), 0u);
    EXPECT_EQ(limiter.admit(39999), 0u);
    EXPECT_EQ(limiter.held(), 2u) << "the two waiting for their line";
    EXPECT_EQ(limiter.admit(40000), 3u);
    EXPECT_EQ(limiter.held(), 0u);
    limiter.reset();  // a success
    EXPECT_EQ(limiter.admit(40001), 1u);
    EXPECT_EQ(limiter.due(60000), 0u);
}

}  // namespace
