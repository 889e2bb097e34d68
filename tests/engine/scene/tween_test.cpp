/*
 * Steps single tweens by hand, in milliseconds, and checks their status, percent, elapsed time and
 * the order of hooks and events. A tween is set up, subscribed to the log and started on a holder,
 * then handed steps straight through its own update, so no tween list or frame id takes part. Hook
 * calls are recorded on the tween itself, while events from the logged tweens in a test land in
 * one shared log, which tests clear when only the next step matters. The carry-over that a
 * finishing tween leaves for new ones is class-wide state, so several tests check that it goes
 * back to zero.
 */
#include "engine/scene/tween.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/tween_events.h"
#include "scene_test_support.h"

namespace {

using engine::Event;
using engine::EventCallback;
using engine::intrusive_ptr;
using engine::Tween;
using scene_test::EventLog;
using scene_test::RecordingTween;
using scene_test::step;
using scene_test::TestHolder;

// GoogleTest builds a new fixture for each test, so holder and log start fresh, but tweens started
// within one test share both.
class TweenTest : public ::testing::Test {
protected:
    // A tween started on the test holder, with its events logged.
    intrusive_ptr<RecordingTween> started(int duration, int loops = 1, bool twoSides = false, int delay = 0) {
        intrusive_ptr<RecordingTween> t(new RecordingTween());
        t->init(duration, loops, twoSides, delay);
        // Subscribing here puts the log ahead of listeners a test adds to the returned tween, and
        // init has to come before start because start acts on the delay.
        log.listenTo(*t);
        t->start(holder.get());
        return t;
    }
    // Calls the tween directly instead of the holder's update, so several steps in a row all count
    // without advancing the frame id.
    void run(Tween& t, int dt) { t.update(holder.get(), step(dt)); }

    intrusive_ptr<TestHolder> holder{new TestHolder()};
    EventLog log;
};

TEST_F(TweenTest, NewTweenDefaults) {
    intrusive_ptr<Tween> t(new Tween());
    EXPECT_EQ(t->getStatus(), Tween::status_not_started);
    EXPECT_EQ(t->getDuration(), 0);
    EXPECT_EQ(t->getLoops(), 1);
    EXPECT_EQ(t->getEase(), Tween::ease_linear);
    EXPECT_EQ(t->getGlobalEase(), Tween::ease_linear);
    EXPECT_EQ(t->getTimeAccel(), 1.0f);
    EXPECT_EQ(t->getElapsed(), 0.0);
    EXPECT_EQ(t->getClient(), nullptr);
    EXPECT_FALSE(t->isStarted());
    // Busy is wider than started: a tween still waiting for its start already counts as busy.
    EXPECT_TRUE(t->busy());
}

// Each pair is the duration given and the one stored. Anything below 1 becomes 1, so 0 and -40
// both give 1, and both init overloads must apply the same rule.
TEST_F(TweenTest, InitKeepsDurationsPositive) {
    const int durations[][2] = {{0, 1}, {-40, 1}, {1, 1}, {250, 250}};
    for (const auto& d : durations) {
        intrusive_ptr<Tween> t(new Tween());
        t->init(d[0]);
        EXPECT_EQ(t->getDuration(), d[1]);
        engine::TweenOptions options;
        options.duration = d[0];
        t->init(options);
        EXPECT_EQ(t->getDuration(), d[1]);
    }
}

// Duration, loops and both eases get values unlike those of a new tween, so an init that left one
// of them alone would fail here.
TEST_F(TweenTest, InitWithOptionsSetsEveryField) {
    intrusive_ptr<Tween> t(new Tween());
    engine::TweenOptions o;
    o.duration = 300;
    o.delay = 20;
    o.ease = Tween::ease_outBack;
    o.globalEase = Tween::ease_inQuad;
    o.loops = 4;
    o.twoSides = true;
    o.detachActor = true;
    o.doneCallback = EventCallback::fromFunction([](Event*) {});
    t->init(o);
    EXPECT_EQ(t->getDuration(), 300);
    EXPECT_EQ(t->getDelay(), 20);
    EXPECT_EQ(t->getEase(), Tween::ease_outBack);
    EXPECT_EQ(t->getGlobalEase(), Tween::ease_inQuad);
    EXPECT_EQ(t->getLoops(), 4);
    EXPECT_TRUE(t->getTwoSides());
    EXPECT_TRUE(t->getDetachActor());
    EXPECT_TRUE(t->getDoneCallback() == o.doneCallback);
}

// Without a delay, start() itself runs the start hook. With one, the tween only becomes delayed,
// and the hook waits for the update that gets past the delay.
TEST_F(TweenTest, StartWithoutDelayRunsAtOnceWithDelayWaits) {
    auto now = started(100);
    EXPECT_EQ(now->getStatus(), Tween::status_started);
    EXPECT_EQ(now->calls, (std::vector<std::string>{"start"}));
    EXPECT_EQ(now->getClient(), holder.get());

    auto later = started(100, 1, false, 50);
    EXPECT_EQ(later->getStatus(), Tween::status_delayed);
    EXPECT_TRUE(later->calls.empty());
}

// A boundary belongs to the step that lands on it: the second step reaches exactly 100 and sends
// its loop event at once. Within a step the order is loop, update, done, and the last boundary at
// 300 sends a loop event as well.
TEST_F(TweenTest, ThreeLoopsInStepsOfFifty) {
    auto t = started(100, 3);
    const std::string perStep[] = {"update",      "loop update", "update", "loop update",
                                   "update",      "loop update done"};
    for (const std::string& expected : perStep) {
        log.names.clear();
        run(*t, 50);
        EXPECT_EQ(log.joined(), expected);
    }
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
    // At the end the percent stays at 1 instead of wrapping to 0, as it would if 300 were simply
    // taken modulo 100.
    EXPECT_EQ(t->getPercent(), 1.0f);
    EXPECT_EQ(t->calls.back(), "done");
    EXPECT_EQ(t->calls[t->calls.size() - 2], "update");  // the last update writes the end value
}

// Six steps of 50 make 300 ms, the full three loops. Each loop runs there and back within its 100
// ms, so the end value is the start value.
TEST_F(TweenTest, TwoSidedTweenEndsAtItsStart) {
    auto t = started(100, 3, true);
    for (int i = 0; i < 6; ++i)
        run(*t, 50);
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
    EXPECT_EQ(t->getPercent(), 0.0f);
}

// The times are totals since the start. Progress is doubled on the way out and mirrored on the way
// back: 25 of 100 gives 0.5, 75 gives 2 x (1 - 0.75) = 0.5, and 110 is 10 ms into the second loop,
// so 0.2. Loops 0 keeps the tween from ending at 100.
TEST_F(TweenTest, TwoSidedPercentGoesThereAndBack) {
    struct Case {
        int at;
        float percent;
    };
    const Case cases[] = {{25, 0.5f}, {50, 1.0f}, {75, 0.5f}, {100, 0.0f}, {110, 0.2f}};
    auto t = started(100, 0, true);
    int at = 0;
    for (const Case& c : cases) {
        run(*t, c.at - at);
        at = c.at;
        EXPECT_FLOAT_EQ(t->getPercent(), c.percent) << c.at;
    }
}

// One step of 250 crosses 100 and 200, which gives two loop events but a single update. The next
// 60 brings the total to 310, crosses 300 and ends the run.
TEST_F(TweenTest, LargeStepSendsOneLoopEventPerBoundaryButNeverMoreThanTheLoops) {
    auto t = started(100, 3);
    run(*t, 250);
    EXPECT_EQ(log.joined(), "loop loop update");
    EXPECT_EQ(t->getStatus(), Tween::status_started);

    // The -1 would remain if the done listener never ran.
    int overshoot = -1;
    t->addDoneCallback(EventCallback::fromFunction([&](Event*) {
        intrusive_ptr<Tween> chained(new Tween());
        // A tween built inside a done event starts with the time left over, here 310 - 300 = 10.
        overshoot = static_cast<int>(chained->getElapsed());
    }));
    log.names.clear();
    run(*t, 60);
    EXPECT_EQ(log.joined(), "loop update done");
    EXPECT_EQ(overshoot, 10);
    // The value must be cleared once the done event is over, or every tween made later would start
    // ahead of time.
    EXPECT_EQ(Tween::getCarryOver(), 0);

    // 1000 ms spans ten durations, yet only the two loops the tween has are reported.
    auto big = started(100, 2);
    log.names.clear();
    run(*big, 1000);
    EXPECT_EQ(log.joined(), "loop loop update done");
}

// Elapsed includes the delay while percent does not. At 20 and 40 the 50 ms delay still holds; at
// 60 the start hook and the first update run in the same step, with percent (60 - 50) / 100 = 0.1.
TEST_F(TweenTest, DelayCountsIntoElapsed) {
    auto t = started(100, 1, false, 50);
    run(*t, 20);
    run(*t, 20);
    EXPECT_TRUE(t->calls.empty());
    run(*t, 20);  // elapsed 60
    EXPECT_EQ(t->calls, (std::vector<std::string>{"start", "update"}));
    EXPECT_FLOAT_EQ(t->getPercent(), 0.1f);
    EXPECT_EQ(t->getElapsed(), 60.0);
}

// Loops 0 and negative loops both run on without a done event, but only the negative count sends
// loop events. Loops 0 still counts them: 30 steps of 50 are 1500 ms, so 15 loops done.
TEST_F(TweenTest, EndlessTweens) {
    auto silent = started(100, 0);
    for (int i = 0; i < 30; ++i)
        run(*silent, 50);
    EXPECT_EQ(log.count("loop"), 0);
    EXPECT_EQ(silent->getStatus(), Tween::status_started);
    EXPECT_EQ(silent->getLoopsDone(), 15);

    log.names.clear();
    auto counting = started(100, -1);
    run(*counting, 50);
    run(*counting, 350);  // crosses 100, 200, 300 and 400
    EXPECT_EQ(log.count("loop"), 4);
    EXPECT_EQ(log.count("done"), 0);
    EXPECT_EQ(counting->getStatus(), Tween::status_started);
}

// With the duration set to zero, the next step ends the run however many loops were left, and it
// sends one loop event, not the four or five still due.
TEST_F(TweenTest, DurationSetToZeroWhileRunningEndsAtTheNextStep) {
    auto t = started(100, 5);
    run(*t, 10);
    t->setDuration(0);
    log.names.clear();
    run(*t, 10);
    EXPECT_EQ(log.joined(), "loop update done");
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
}

// Stepping a tween that was never started adds to its elapsed time but runs no hook and sends no
// event, and a removed tween stays as silent.
TEST_F(TweenTest, NotStartedAndFinishedTweensOnlyAccumulateTime) {
    intrusive_ptr<RecordingTween> idle(new RecordingTween());
    idle->init(100);
    log.listenTo(*idle);
    run(*idle, 30);
    EXPECT_EQ(idle->getElapsed(), 30.0);
    EXPECT_TRUE(idle->calls.empty());

    auto removed = started(100);
    // Clearing the client finishes the tween on the spot, without the update and done hooks of a
    // normal end.
    removed->setClient(nullptr);
    EXPECT_EQ(removed->getStatus(), Tween::status_finished);
    run(*removed, 500);
    EXPECT_EQ(removed->calls, (std::vector<std::string>{"start"}));
    // Both tweens write to this log, so one check covers them.
    EXPECT_TRUE(log.names.empty());
}

// The done event is sent to the client, so without one the tween reaches the done status, sends
// nothing and does not move on to finished, even when stepped again.
TEST_F(TweenTest, WithoutClientATweenStaysDone) {
    intrusive_ptr<RecordingTween> t(new RecordingTween());
    t->init(100);
    log.listenTo(*t);
    t->start(nullptr);
    run(*t, 150);
    EXPECT_EQ(t->getStatus(), Tween::status_done);
    EXPECT_EQ(log.count("done"), 0);
    run(*t, 10);
    EXPECT_EQ(t->getStatus(), Tween::status_done);
}

TEST_F(TweenTest, LoopListenerThatEndsTheTweenStopsTheStep) {
    auto t = started(100, 3);
    // The lambda captures the pointer by reference. A counted copy stored in the tween's own
    // listener would form a cycle and keep the tween alive.
    t->addLoopCallback(EventCallback::fromFunction([&](Event*) { t->setClient(nullptr); }));
    run(*t, 250);
    // The step of 250 would cross two boundaries, but after the first listener ends the tween
    // neither the second loop event nor the update may follow.
    EXPECT_EQ(log.joined(), "loop");
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
}

TEST_F(TweenTest, EventsCarryTheTweenTheStepAndTheirTargets) {
    // A holder other than the client runs the step, so that the two possible targets can be told
    // apart.
    intrusive_ptr<TestHolder> runner(new TestHolder());
    auto t = started(100, 1);
    std::vector<std::string> seen;
    auto check = [&](Event* e) {
        auto* fields = dynamic_cast<engine::TweenEventFields*>(e);
        // ASSERT_NE returns from the lambda only, not from the test. An event without the fields
        // then adds nothing to seen, and the final comparison fails too.
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(fields->getTween(), t.get());
        EXPECT_EQ(fields->getTime(), 500);
        EXPECT_EQ(fields->getDTime(), 100);
        EXPECT_EQ(e->currentTarget.get(), t.get());
        EXPECT_FALSE(e->bubbles);
        EXPECT_EQ(e->phase, Event::kPhaseTarget);
        seen.push_back(e->target.get() == runner.get() ? "runner" : e->target.get() == holder.get() ? "client" : "?");
    };
    t->addLoopCallback(EventCallback::fromFunction(check));
    t->addUpdateCallback(EventCallback::fromFunction(check));
    t->addDoneCallback(EventCallback::fromFunction(check));
    // The first argument of step comes back as getDTime and the third as getTime.
    t->update(runner.get(), step(100, 0, 500));
    // Loop and update events start at the holder that ran the step, done at the client.
    EXPECT_EQ(seen, (std::vector<std::string>{"runner", "runner", "client"}));
}

// Pins the order at the end of a run: the client is detached, then the done callback runs, then
// the listeners. The status is still done while listeners run and becomes finished only
// afterwards.
TEST_F(TweenTest, DoneSequenceOrder) {
    std::vector<std::string> order;
    auto t = started(100);
    t->setDetachActor(true);
    t->setDoneCallback(EventCallback::fromFunction([&](Event* e) {
        order.push_back("callback");
        EXPECT_EQ(holder->detachCount, 1);
        EXPECT_EQ(e->type, engine::TweenEvent::EVENT);
    }));
    t->addDoneCallback(EventCallback::fromFunction([&](Event*) {
        order.push_back("listener");
        EXPECT_EQ(t->getStatus(), Tween::status_done);
    }));
    run(*t, 100);
    EXPECT_EQ(t->calls.back(), "done");
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "listener"}));
    EXPECT_EQ(holder->detachCount, 1);
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
}

// The error goes to whoever stepped the tween (a script's complete() may
// catch it); the done sequence has run, once: no later update runs it again.
TEST_F(TweenTest, ThrowingDoneListenerFinishesTheTweenOnceAndRestoresTheCarryOver) {
    auto t = started(100);
    bool fail = true;
    int calls = 0;
    t->addDoneCallback(EventCallback::fromFunction([&](Event*) {
        ++calls;
        // The step overshoots by 120 - 100 = 20, and the listener has to see that value before it
        // throws.
        EXPECT_EQ(Tween::getCarryOver(), fail ? 20 : 0);
        if (fail)
            throw std::runtime_error("done failed");
    }));
    // The exception passes through update to the caller, yet the status and the carry-over must
    // both be settled on the way out.
    EXPECT_THROW(run(*t, 120), std::runtime_error);
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
    EXPECT_EQ(Tween::getCarryOver(), 0);
    fail = false;
    run(*t, 16);
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.count("done"), 1);  // the log listens ahead of the throwing listener
}

// Construction and reset() both take over the carry-over, 137 - 100 = 37 here. A tween made after
// the event is back to starting at zero.
TEST_F(TweenTest, TweensMadeOrResetInADoneEventStartAtTheOvershoot) {
    auto t = started(100);
    intrusive_ptr<Tween> again(new Tween());
    again->init(50);
    double madeAt = -1;
    t->addDoneCallback(EventCallback::fromFunction([&](Event*) {
        intrusive_ptr<Tween> made(new Tween());
        madeAt = made->getElapsed();
        again->reset();
    }));
    run(*t, 137);
    EXPECT_EQ(madeAt, 37.0);
    EXPECT_EQ(again->getElapsed(), 37.0);
    intrusive_ptr<Tween> outside(new Tween());
    EXPECT_EQ(outside->getElapsed(), 0.0);
}

// Jumps from 50 ms to the end of a 300 ms run. The skipped boundaries send no events, but the
// update hook still runs before done so that the end value gets written.
TEST_F(TweenTest, CompleteJumpsToTheEndWithoutLoopOrUpdateEvents) {
    auto t = started(100, 3);
    run(*t, 50);
    log.names.clear();
    t->complete();
    EXPECT_EQ(log.joined(), "done");
    EXPECT_EQ(t->getPercent(), 1.0f);
    EXPECT_EQ(t->calls[t->calls.size() - 2], "update");
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
    EXPECT_EQ(t->getElapsed(), Tween::kCompletedElapsed);
}

TEST_F(TweenTest, CompleteCases) {
    // A tween that loops for ever is left alone.
    auto endless = started(100, Tween::kLoopForever);
    endless->complete();
    EXPECT_EQ(endless->getStatus(), Tween::status_started);
    EXPECT_EQ(endless->getElapsed(), 0.0);

    auto delayed = started(100, 1, false, 500);
    delayed->complete();
    // Completing during the delay still runs the start hook first, so update and done never come
    // to a tween that was not set up.
    EXPECT_EQ(delayed->calls, (std::vector<std::string>{"start", "update", "done"}));
    EXPECT_EQ(delayed->getStatus(), Tween::status_finished);

    auto forever = started(100, 0);
    forever->complete();
    EXPECT_EQ(forever->getStatus(), Tween::status_started);  // loops 0 has no end to jump to

    auto partly = started(100);
    partly->complete(40);  // a plain step of 40
    EXPECT_FLOAT_EQ(partly->getPercent(), 0.4f);
    EXPECT_EQ(partly->getStatus(), Tween::status_started);

    intrusive_ptr<RecordingTween> idle(new RecordingTween());
    idle->init(100);
    // A tween that was never started has nothing to complete, so the call changes nothing.
    idle->complete();
    EXPECT_EQ(idle->getStatus(), Tween::status_not_started);
    EXPECT_TRUE(idle->calls.empty());
}

// Only a tween that loops for ever is exempt: every other endless count
// takes the step, with the loop and update events a frame would send.
TEST_F(TweenTest, CompleteWithAStepMovesEveryEndlessTweenButOneThatLoopsForever) {
    struct Case {
        int loops;
        const char* events;
        double elapsed;
    };
    // A step of 250 crosses 100 and 200 and stops halfway through the third loop, hence two loop
    // events and percent 0.5. INT_MIN is in the table because it has no positive counterpart in
    // int, so code that negates the count would show up here.
    const Case cases[] = {
        {Tween::kLoopForever, "", 0},
        {-2, "loop loop update", 250},
        {-7, "loop loop update", 250},
        {INT_MIN, "loop loop update", 250},
        {0, "update", 250},
    };
    for (const Case& c : cases) {
        auto t = started(100, c.loops);
        log.names.clear();
        t->complete(250);
        EXPECT_EQ(log.joined(), c.events) << c.loops;
        EXPECT_EQ(t->getElapsed(), c.elapsed) << c.loops;
        EXPECT_FLOAT_EQ(t->getPercent(), c.elapsed > 0 ? 0.5f : 0.0f) << c.loops;
        EXPECT_EQ(t->getStatus(), Tween::status_started) << c.loops;
    }
}

// Reset clears the loop count and the time but keeps the loops setting and the listeners: after
// the restart the first boundary is logged again, and the tween does not end there.
TEST_F(TweenTest, ResetGoesBackToNotStarted) {
    auto t = started(100, 3);
    run(*t, 150);
    t->reset();
    EXPECT_EQ(t->getStatus(), Tween::status_not_started);
    EXPECT_EQ(t->getLoopsDone(), 0);
    EXPECT_EQ(t->getElapsed(), 0.0);
    t->start(holder.get());
    log.names.clear();
    run(*t, 100);
    EXPECT_EQ(log.joined(), "loop update");
}

TEST_F(TweenTest, GlobalEaseShapesTheWholeRun) {
    auto t = started(100, 2);
    t->setGlobalEase(Tween::ease_inQuad);
    run(*t, 100);  // half the run: eased to a quarter, 50 ms
    EXPECT_FLOAT_EQ(t->getPercent(), 0.5f);
    EXPECT_EQ(log.count("loop"), 0);
    run(*t, 50);  // 0.75^2 x 200 = 112.5: into the second loop
    EXPECT_EQ(log.count("loop"), 1);
    // The expected value is 0.12 and not 0.125 because eased time counts in whole milliseconds:
    // 112 of the 112.5.
    EXPECT_FLOAT_EQ(t->getPercent(), 0.12f);
    run(*t, 50);
    EXPECT_EQ(t->getStatus(), Tween::status_finished);

    // Endless tweens have no run to shape: they stay linear.
    auto endless = started(100, 0);
    endless->setGlobalEase(Tween::ease_inQuad);
    run(*endless, 30);
    EXPECT_FLOAT_EQ(endless->getPercent(), 0.3f);
}

TEST_F(TweenTest, TimeFactorScalesEveryStep) {
    auto t = started(100);
    t->setTimeAccel(0.5f);
    run(*t, 40);
    EXPECT_EQ(t->getElapsed(), 20.0);
    // The capture has to exist before the refused call, since the warning is printed during it.
    // The old factor of 0.5 stays in force.
    scene_test::StdoutCapture capture;
    t->setTimeAccel(std::numeric_limits<float>::infinity());
    EXPECT_EQ(t->getTimeAccel(), 0.5f);
    EXPECT_NE(capture.text().find("warning: tween: time factor"), std::string::npos);
}

// 3.0e9 is beyond a 32-bit int, and floats of that size lie 256 apart, so adding 16 would be lost
// in one. It is also a whole number of 1000 ms loops, which leaves 16 / 1000 as the percent.
TEST_F(TweenTest, ElapsedKeepsItsPrecisionAfterWeeks) {
    auto t = started(1000, 0);
    t->setElapsed(3.0e9);  // five weeks
    run(*t, 16);
    EXPECT_EQ(t->getElapsed(), 3.0e9 + 16);
    EXPECT_FLOAT_EQ(t->getPercent(), 0.016f);
}

// The scaled step is about 1.6e31 ms, too large for an integer and for a loop over each boundary.
// Elapsed is capped at kCompleteMarker, so the overshoot is that cap less the 300 ms run.
TEST_F(TweenTest, HugeStepsNeitherOverflowNorHang) {
    auto t = started(100, 3);
    t->setTimeAccel(1e30f);
    int overshoot = 0;
    t->addDoneCallback(EventCallback::fromFunction([&](Event*) { overshoot = int(Tween::getCarryOver()); }));
    run(*t, 16);
    EXPECT_EQ(log.joined(), "loop loop loop update done");
    EXPECT_EQ(overshoot, Tween::kCompleteMarker - 300);
}

TEST_F(TweenTest, LiveCountFollowsConstructionAndDestruction) {
    // The count covers every live tween in the process, so only the difference is checked. The
    // inner block drops both pointers before the second check.
    const int before = Tween::getLiveCount();
    {
        intrusive_ptr<Tween> a(new Tween());
        intrusive_ptr<Tween> b(new Tween());
        EXPECT_EQ(Tween::getLiveCount(), before + 2);
    }
    EXPECT_EQ(Tween::getLiveCount(), before);
}

}  // namespace
