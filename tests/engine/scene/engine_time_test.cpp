#include "engine/core/engine_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "engine/scene/clock.h"

namespace {

// The engine time is process-wide: every test drives it through its own
// readings of the platform counter and looks only at differences.
class EngineTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setTimeFactor(1);
        engine::advanceTimeMS(ticks);
    }
    void TearDown() override { engine::setTimeFactor(1); }

    int64_t advanceBy(uint32_t delta) {
        const int64_t before = engine::getTimeMS64();
        ticks += delta;
        engine::advanceTimeMS(ticks);
        return engine::getTimeMS64() - before;
    }

    uint32_t ticks = 1000;
};

TEST_F(EngineTimeTest, TimeFactorScalesTheAdvance) {
    struct Case {
        int32_t factor;
        uint32_t delta;
        int64_t advance;
    };
    const Case cases[] = {
        {1, 16, 16},
        {3, 16, 48},
        {0, 16, 0},            // frozen
        {-2, 16, -32},         // runs backwards
        {-1, 16, 12505},       // fast mode: 10 x delta + 12345
        {-1, 0, 12345},
        {1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        engine::setTimeFactor(c.factor);
        EXPECT_EQ(engine::getTimeFactor(), c.factor);
        EXPECT_EQ(advanceBy(c.delta), c.advance);
    }
}

TEST_F(EngineTimeTest, PlatformCounterWrapGivesTheTrueDelta) {
    ticks = 4294967290u;
    engine::advanceTimeMS(ticks);
    const int64_t before = engine::getTimeMS64();
    engine::advanceTimeMS(6);
    EXPECT_EQ(engine::getTimeMS64() - before, 12);
    ticks = 6;
}

TEST_F(EngineTimeTest, TimeIsConstantBetweenUpdates) {
    advanceBy(40);
    const int32_t t = engine::getTimeMS();
    EXPECT_EQ(engine::getTimeMS(), t);
    engine::advanceTimeMS(ticks);  // same reading: no time passed
    EXPECT_EQ(engine::getTimeMS(), t);
}

TEST_F(EngineTimeTest, ThirtyTwoBitTimeWrapsWhileTheFullTimeGoesOn) {
    // Months of running in a few large steps: no overflow, and the 32-bit
    // reading is the low half of the full one.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(advanceBy(0x7FFFFFFFu), 0x7FFFFFFF);
        const int64_t full = engine::getTimeMS64();
        EXPECT_EQ(engine::getTimeMS(), static_cast<int32_t>(static_cast<uint32_t>(full)));
    }
    EXPECT_GT(engine::getTimeMS64(), INT64_C(0x1FFFFFFFC));
}

TEST_F(EngineTimeTest, ClockFollowsTheEngineTimeAcrossItsWrap) {
    // Bring the 32-bit engine time to just below its largest value.
    const uint32_t low = static_cast<uint32_t>(engine::getTimeMS());
    advanceBy(0x7FFFFFF0u - low);
    EXPECT_EQ(engine::getTimeMS(), 0x7FFFFFF0 + 0);
    engine::intrusive_ptr<engine::Clock> clock(new engine::Clock());
    clock->update();
    advanceBy(0x20);  // the 32-bit reading turns negative
    EXPECT_LT(engine::getTimeMS(), 0);
    clock->update();
    EXPECT_EQ(clock->getLastDT(), 0x20);
}

TEST_F(EngineTimeTest, FastModeClockStillTakesAtMost100ms) {
    engine::intrusive_ptr<engine::Clock> clock(new engine::Clock());
    clock->update();
    engine::setTimeFactor(-1);
    EXPECT_EQ(advanceBy(16), 12505);
    clock->update();
    EXPECT_EQ(clock->getLastDT(), 100);
}

TEST_F(EngineTimeTest, FrozenEngineTimeGivesClocksNoTime) {
    engine::intrusive_ptr<engine::Clock> clock(new engine::Clock());
    clock->update();
    engine::setTimeFactor(0);
    advanceBy(50);
    clock->update();
    EXPECT_EQ(clock->getLastDT(), 0);
    EXPECT_EQ(clock->doTick(), 0);
}

TEST(EpochTime, MatchesTheSystemClock) {
    const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    const int64_t epoch = engine::getEpochTimeMS();
    const int64_t after = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    EXPECT_GE(epoch, before);
    EXPECT_LE(epoch, after);
}

}  // namespace
