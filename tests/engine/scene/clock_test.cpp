/*
 * Checks a clock that is fed absolute times in milliseconds through update() and hands the elapsed
 * time out again through doTick(). update() adds the limited, scaled difference from the previous
 * time to an accumulated total; doTick() then gives out either everything pending or one fixed
 * step, moves the clock's own time forward, and returns 0 when nothing more can be given. The
 * first update only sets the starting point, which is why the tests begin with one before they
 * expect any time to pass. The later tests run the same cycle through runClockSteps, which updates
 * the clock and calls back once for each tick.
 */
#include "engine/scene/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/engine_time.h"
#include "engine/scene/clock_steps.h"
#include "scene_test_support.h"

namespace {

using engine::Clock;
using engine::intrusive_ptr;

class ClockTest : public ::testing::Test {
protected:
    intrusive_ptr<Clock> clock{new Clock()};
};

// A last update time of -1 marks a clock that was never updated. Without that mark the first call
// would count 500 ms as elapsed.
TEST_F(ClockTest, FirstUpdateOnlyRecordsTheTime) {
    EXPECT_EQ(clock->getLastUpdateTime(), -1);
    clock->update(500);
    EXPECT_EQ(clock->getLastDT(), 0);
    EXPECT_EQ(clock->getAccumulatedTime(), 0);
    EXPECT_EQ(clock->doTick(), 0);
    EXPECT_EQ(clock->getLastUpdateTime(), 500);
}

TEST_F(ClockTest, AcceptedDeltasAreZeroOrBetweenOneAnd100) {
    struct Case {
        int raw;
        float multiplier;
        double accepted;
    };
    // The limits apply after the multiplier: 60 x 2 = 120 is cut to 100, and 10 x -1 = -10 is
    // raised to 1. 33 x 0.5 keeps its fraction in the accumulated time, 16.5, while getLastDT()
    // truncates it to 16.
    const Case cases[] = {
        {16, 1.0f, 16},  {0, 1.0f, 0},     {1, 0.5f, 1},     // 0.5 rounds up to a whole ms
        {10, 0.05f, 1},  {250, 1.0f, 100}, {-5, 1.0f, 1},    // time ran backwards
        {60, 2.0f, 100}, {30, 1.5f, 45},   {10, -1.0f, 1},
        {33, 0.5f, 16.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw << " x " << c.multiplier);
        // A new clock for each case, because the accumulated time is a running total and would
        // carry over.
        intrusive_ptr<Clock> k(new Clock());
        k->setMultiplier(c.multiplier);
        k->update(1000);
        k->update(1000 + c.raw);
        EXPECT_DOUBLE_EQ(k->getAccumulatedTime(), c.accepted);
        EXPECT_EQ(k->getLastDT(), static_cast<int>(c.accepted));
    }
}

// From max - 5 it takes 5 ms to reach the maximum, 1 to wrap to the minimum and 4 more to arrive:
// 10 in all. A plain signed subtraction would overflow.
TEST_F(ClockTest, DeltaAcrossTheIntegerWrapIsSmall) {
    clock->update(std::numeric_limits<int32_t>::max() - 5);
    clock->update(std::numeric_limits<int32_t>::min() + 4);
    EXPECT_EQ(clock->getLastDT(), 10);
}

TEST_F(ClockTest, PausedClockDropsTimeAndResumesFromTheLastPausedUpdate) {
    clock->update(0);
    clock->update(20);
    EXPECT_EQ(clock->doTick(), 20);
    clock->pause();
    clock->update(50);
    EXPECT_EQ(clock->getLastDT(), 0);
    EXPECT_EQ(clock->doTick(), 0);
    EXPECT_EQ(clock->getTime(), 20);
    // An update while paused adds nothing but still moves the reference time to 90. Without it,
    // resuming would count the paused stretch as one large delta.
    clock->update(90);
    clock->resume();
    clock->update(100);
    EXPECT_EQ(clock->getLastDT(), 10);  // from 90, not from 20
    EXPECT_EQ(clock->doTick(), 10);
    EXPECT_EQ(clock->getTime(), 30);
}

TEST_F(ClockTest, PauseCounterHasNoLowerBound) {
    // A resume without a pause is remembered as -1, so the next pause only brings the counter back
    // to 0 and the clock keeps running.
    clock->resume();
    EXPECT_EQ(clock->getPauseCounter(), -1);
    clock->pause();
    EXPECT_EQ(clock->getPauseCounter(), 0);
    EXPECT_FALSE(clock->isPaused());
    clock->pause();
    clock->pause();
    EXPECT_TRUE(clock->isPaused());
    clock->resetPause();
    EXPECT_EQ(clock->getPauseCounter(), 0);
}

// The two updates add 30 and 40 ms, and a single tick hands out the sum.
TEST_F(ClockTest, WithoutFixedStepOneTickTakesEverything) {
    clock->update(0);
    clock->update(30);
    clock->update(70);
    EXPECT_EQ(clock->doTick(), 70);
    EXPECT_EQ(clock->doTick(), 0);
    EXPECT_EQ(clock->getTime(), 70);
}

TEST_F(ClockTest, FixedStepsKeepTheRemainderForTheNextFrame) {
    clock->setFixedStep(16);
    clock->update(0);
    clock->update(40);
    EXPECT_EQ(clock->doTick(), 16);
    EXPECT_EQ(clock->doTick(), 16);
    EXPECT_EQ(clock->doTick(), 0);
    // The accumulated time is a total that ticks do not reduce; what is pending is its distance
    // from the exact time, here 40 - 32 = 8. The next 8 ms complete a step of 16.
    EXPECT_DOUBLE_EQ(clock->getAccumulatedTime() - clock->getTimeExact(), 8);
    clock->update(48);
    EXPECT_EQ(clock->doTick(), 16);
}

TEST_F(ClockTest, FractionalFixedStepIsHandedOutTruncated) {
    clock->setFixedStep(16.7f);
    EXPECT_EQ(clock->getFixedStep(), 16);
    clock->update(0);
    clock->update(40);
    // Each tick reports 16 but moves the exact time by 16.7. After two ticks getTime() gives 33,
    // the truncated 33.4, and not the 32 that the reported steps add up to.
    EXPECT_EQ(clock->doTick(), 16);
    EXPECT_NEAR(clock->getTimeExact(), 16.7, 1e-5);
    EXPECT_EQ(clock->doTick(), 16);
    EXPECT_NEAR(clock->getTimeExact(), 33.4, 1e-5);
    EXPECT_EQ(clock->getTime(), 33);
}

TEST_F(ClockTest, UnusableSettingsAreRefused) {
    const float steps[] = {-16.0f, 0.5f, std::nanf(""), std::numeric_limits<float>::infinity(), 3e9f};
    for (float s : steps) {
        SCOPED_TRACE(s);
        // A valid step is set first, so reading 0 afterwards shows that a refused value switches
        // fixed stepping off and does not keep the earlier step.
        clock->setFixedStep(20);
        scene_test::StdoutCapture capture;
        clock->setFixedStep(s);
        EXPECT_EQ(clock->getFixedStepExact(), 0);
        EXPECT_NE(capture.text().find("warning: clock: fixed step"), std::string::npos);
    }
    clock->setMultiplier(2);
    {
        scene_test::StdoutCapture capture;
        clock->setMultiplier(std::nanf(""));
        EXPECT_NE(capture.text().find("warning: clock: multiplier"), std::string::npos);
    }
    // Unlike the fixed step, a refused multiplier leaves the previous value in force.
    EXPECT_EQ(clock->getMultiplier(), 2);
    clock->setFixedStep(0);
    EXPECT_EQ(clock->getFixedStep(), 0);
}

TEST_F(ClockTest, TimeWrapsInsteadOfOverflowingAfterWeeks) {
    // 25 days of 100 ms updates without ever being ticked.
    // The caller's time wraps as the engine time does.
    uint32_t t = 0;
    clock->update(0);
    // 21600000 updates of 100 ms make 2160000000, above the int32_t maximum of 2147483647. 100 is
    // also the largest delta an update accepts, so nothing is cut off on the way.
    for (int i = 0; i < 21600000; ++i)
        clock->update(static_cast<int32_t>(t += 100));
    // One tick can hand out at most the int32_t maximum; the remaining 12516353 ms stay pending
    // for the second. getTime() then wraps to a negative number.
    EXPECT_EQ(clock->doTick(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(clock->doTick(), 2160000000 - std::numeric_limits<int32_t>::max());
    EXPECT_EQ(clock->getTime(), static_cast<int32_t>(2160000000u));
}

TEST_F(ClockTest, Dump) {
    EXPECT_EQ(clock->dump(), "clock={time=0ms}");
    clock->pause();
    clock->pause();
    clock->setMultiplier(2);
    EXPECT_EQ(clock->dump(), "clock={time=0mspaused=2, multiplier=2}");
    // The step is printed with its fraction, the time as whole milliseconds: one step of 16.7
    // shows as 16ms.
    intrusive_ptr<Clock> stepped(new Clock());
    stepped->setFixedStep(16.7f);
    stepped->update(0);
    stepped->update(20);
    stepped->doTick();
    EXPECT_EQ(stepped->dump(), "clock={time=16ms, fixed_step=16.7}");
}

struct StepRecord {
    int dt, time, iteration;
    bool operator==(const StepRecord&) const = default;
};

std::vector<StepRecord> runSteps(Clock& clock, int32_t globalTime) {
    std::vector<StepRecord> steps;
    // The incoming values differ from what the tests expect, so a step that passed them through
    // instead of filling in the clock's own would show up in the records.
    const engine::UpdateState incoming = scene_test::step(99, 7, 1234);
    const int count = engine::runClockSteps(
        clock, incoming, [&](const engine::UpdateState& s) { steps.push_back({s.dt, s.time, s.iteration}); },
        globalTime);
    // The returned count must equal the number of callbacks made.
    EXPECT_EQ(count, static_cast<int>(steps.size()));
    return steps;
}

TEST(ClockSteps, FixedStepRunsEveryStepThatFitsWithItsIndex) {
    intrusive_ptr<Clock> clock(new Clock());
    clock->setFixedStep(10);
    clock->update(0);
    EXPECT_EQ(runSteps(*clock, 35), (std::vector<StepRecord>{{10, 10, 0}, {10, 20, 1}, {10, 30, 2}}));
    // The 5 ms left over join the next frame's 5.
    EXPECT_EQ(runSteps(*clock, 40), (std::vector<StepRecord>{{10, 40, 0}}));
}

TEST(ClockSteps, WithoutFixedStepOneUpdateCarriesAllTheTime) {
    intrusive_ptr<Clock> clock(new Clock());
    clock->update(0);
    EXPECT_EQ(runSteps(*clock, 35), (std::vector<StepRecord>{{35, 35, 0}}));
    // The same global time again gives a delta of 0, and then the callback is not called at all,
    // not even with dt = 0.
    EXPECT_TRUE(runSteps(*clock, 35).empty());  // no time passed
}

TEST(ClockSteps, PausedOrStarvedClockRunsNothing) {
    intrusive_ptr<Clock> paused(new Clock());
    paused->update(0);
    paused->pause();
    EXPECT_TRUE(runSteps(*paused, 50).empty());

    intrusive_ptr<Clock> starved(new Clock());
    // One update accepts at most 100 ms, so a step of 1000 needs at least ten updates before it
    // can run.
    starved->setFixedStep(1000);
    starved->update(0);
    EXPECT_TRUE(runSteps(*starved, 100).empty());
}

TEST(ClockSteps, UsesTheEngineTimeByDefault) {
    intrusive_ptr<Clock> clock(new Clock());
    // Sets the reference 20 ms before the engine time; the call below passes no time of its own.
    clock->update(engine::getTimeMS() - 20);
    int steps = 0;
    engine::runClockSteps(*clock, engine::UpdateState{}, [&](const engine::UpdateState& s) {
        EXPECT_EQ(s.dt, 20);
        ++steps;
    });
    EXPECT_EQ(steps, 1);
}

}  // namespace
