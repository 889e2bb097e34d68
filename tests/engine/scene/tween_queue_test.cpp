/*
 * Runs queues of child tweens under a holder and checks their order, leftover time, passes, events
 * and early endings. A child that ends past its duration hands the surplus to the next child, the
 * next pass or the parent queue, so that no time is lost at the joins. Recording children and
 * event logs show what happened, and runUntilFinished tells in which frame a queue ended. A queue
 * has to be added to the holder before frames reach it, and again after it has finished and been
 * reset.
 */
#include "engine/scene/tween_queue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/scene/tween_events.h"
#include "engine/scene/tweens_holder.h"
#include "scene_test_support.h"

namespace {

using engine::Event;
using engine::EventCallback;
using engine::intrusive_ptr;
using engine::Tween;
using engine::TweenQueue;
using scene_test::EventLog;
using scene_test::RecordingTween;
using scene_test::step;
using scene_test::TestHolder;

// One pass by default; a loop count of 0 makes a child that never ends.
intrusive_ptr<RecordingTween> child(int duration, int loops = 1) {
    intrusive_ptr<RecordingTween> t(new RecordingTween());
    t->init(duration, loops);
    return t;
}

class QueueTest : public ::testing::Test {
protected:
    // Frames of dt until the queue is finished; returns the frame it finished in (from 1), 0 if never.
    int runUntilFinished(Tween& queue, int dt, int maxFrames = 100) {
        // Counts from the call and not from the start of the queue, so frames that a test ran
        // before are not included.
        for (int frame = 1; frame <= maxFrames; ++frame) {
            scene_test::nextFrame();
            holder->update(step(dt));
            if (queue.getStatus() == Tween::status_finished)
                return frame;
        }
        return 0;
    }

    intrusive_ptr<TestHolder> holder{new TestHolder()};
};

TEST_F(QueueTest, ChildrenRunInTurnAndPassOnTheirLeftover) {
    auto a = child(100);
    auto b = child(100);
    auto queue = TweenQueue::create({a, b});
    EventLog log;
    log.listenTo(*queue);
    holder->addTween(intrusive_ptr<Tween>(queue));
    // Adding the queue starts the first child at once, before any frame.
    EXPECT_EQ(log.joined(), "begin");
    EXPECT_EQ(queue->getCurrent(), a.get());

    for (int frame = 1; frame <= 3; ++frame) {
        scene_test::nextFrame();
        holder->update(step(30));
    }
    // Three frames make 90 ms, so a is still running and b must not have been touched.
    EXPECT_EQ(b->getStatus(), Tween::status_not_started);
    scene_test::nextFrame();
    holder->update(step(30));  // 120: a ends 20 ms over; b starts with those 20
    EXPECT_EQ(a->getStatus(), Tween::status_finished);
    EXPECT_EQ(queue->getCurrent(), b.get());
    EXPECT_EQ(b->getElapsed(), 20.0);
    EXPECT_FLOAT_EQ(b->getPercent(), 0.2f);

    // Drops the begin of the first pass, so that the counts below cover the rest of the run alone.
    log.names.clear();
    EXPECT_EQ(runUntilFinished(*queue, 30), 3);  // 210: b's elapsed 110
    EXPECT_EQ(b->getElapsed(), 110.0);
    EXPECT_EQ(log.count("end"), 1);
    EXPECT_EQ(log.count("done"), 1);
    // The pass reports its end before the whole queue reports that it is done.
    EXPECT_LT(log.joined().find("end"), log.joined().find("done"));
    EXPECT_EQ(holder->countTweens(), 0);
}

TEST_F(QueueTest, SeveralPassesBeginAndEndEach) {
    auto a = child(100);
    auto queue = TweenQueue::create({a});
    queue->setLoops(2);
    EventLog log;
    log.listenTo(*queue);
    holder->addTween(intrusive_ptr<Tween>(queue));
    // 120: the first pass ends 20 ms over, and the second starts with them,
    // so the second ends at 210 as one continuous timeline would.
    EXPECT_EQ(runUntilFinished(*queue, 30), 7);
    EXPECT_EQ(log.count("begin"), 2);
    EXPECT_EQ(log.count("end"), 2);
    EXPECT_EQ(log.count("done"), 1);
    EXPECT_EQ(queue->getPassesDone(), 2);
    // Time of the second pass: the 20 ms left from the first and three frames of 30.
    EXPECT_EQ(a->getElapsed(), 110.0);
}

TEST_F(QueueTest, EmptyQueueEndsAtItsFirstUpdate) {
    intrusive_ptr<TweenQueue> queue(new TweenQueue());
    EventLog log;
    log.listenTo(*queue);
    holder->addTween(intrusive_ptr<Tween>(queue));
    EXPECT_EQ(runUntilFinished(*queue, 16), 1);
    // With no child to start, no pass begins, yet the end and done events still come, so a
    // listener waiting for them is not left hanging.
    EXPECT_EQ(log.count("begin"), 0);
    EXPECT_EQ(log.count("end"), 1);
    EXPECT_EQ(log.count("done"), 1);
}

TEST_F(QueueTest, QueueTimeFactorDoesNotReachItsChildren) {
    auto a = child(100);
    auto queue = TweenQueue::create({a});
    queue->setTimeAccel(2);
    holder->addTween(intrusive_ptr<Tween>(queue));
    scene_test::nextFrame();
    holder->update(step(30));
    EXPECT_EQ(a->getElapsed(), 30.0);
    // 30 * 2 + 30 = 90 for the queue itself, while its child was given the plain 30.
    EXPECT_EQ(queue->getElapsed(), 90.0);  // dt x factor, plus dt
}

TEST_F(QueueTest, CompleteRunsEveryChildToItsEnd) {
    auto a = child(100);
    auto b = child(100, 3);
    auto queue = TweenQueue::create({a, b});
    holder->addTween(intrusive_ptr<Tween>(queue));
    // One call has to walk through both children, including the three loops of b.
    queue->complete();
    EXPECT_EQ(queue->getStatus(), Tween::status_finished);
    EXPECT_EQ(a->calls.back(), "done");
    EXPECT_EQ(b->calls.back(), "done");
    EXPECT_EQ(b->getPercent(), 1.0f);
}

TEST_F(QueueTest, CompleteWithASmallStep) {
    auto queue = TweenQueue::create({child(100), child(50)});
    holder->addTween(intrusive_ptr<Tween>(queue));
    // The children need 150 ms together, so a step of 10 has to be repeated until the queue is
    // through.
    queue->complete(10);
    EXPECT_EQ(queue->getStatus(), Tween::status_finished);
}

TEST_F(QueueTest, CompleteLeavesQueuesThatCannotEnd) {
    auto endless = TweenQueue::create({child(100)});
    endless->setLoops(Tween::kLoopForever);
    holder->addTween(intrusive_ptr<Tween>(endless));
    endless->complete();
    EXPECT_EQ(endless->getStatus(), Tween::status_started);
    // No step was played at all: a loop that runs for ever has no end that complete could reach.
    EXPECT_EQ(endless->getElapsed(), 0.0);

    auto idle = TweenQueue::create({child(100)});
    // This queue was never added to a holder, so it has no run to complete.
    idle->complete();
    EXPECT_EQ(idle->getStatus(), Tween::status_not_started);

    // The endless child blocks the queue: its own loop count is finite, but it can never get past
    // this child. complete has to return and leave it there instead of looping.
    auto stuckChild = child(100, 0);
    auto stuck = TweenQueue::create({stuckChild, child(100)});
    holder->addTween(intrusive_ptr<Tween>(stuck));
    stuck->complete();
    EXPECT_EQ(stuck->getStatus(), Tween::status_started);
    EXPECT_EQ(stuck->getCurrent(), stuckChild.get());
}

// An endless queue cannot be run to its end: complete gives it the one step
// a frame would, as it does for an endless tween.
TEST_F(QueueTest, CompleteStepsAnEndlessQueueOnce) {
    // Counts of 0 and below mean endless here. INT_MIN is among them because negating it or
    // counting down from it would overflow.
    for (int loops : {0, -2, INT_MIN}) {
        auto a = child(100);
        auto queue = TweenQueue::create({a});
        queue->setLoops(loops);
        EventLog log;
        log.listenTo(*queue);
        holder->addTween(intrusive_ptr<Tween>(queue));
        // Adding the queue has already logged a begin; the log should hold just what complete
        // causes.
        log.names.clear();
        queue->complete(250);
        // The child ends 150 ms over, the pass ends and the next one starts with them.
        EXPECT_EQ(log.joined(), "update end begin") << loops;
        EXPECT_EQ(queue->getPassesDone(), 1) << loops;
        // 250 - 100 = 150 ms go into the next pass. That is more than the child's duration, but
        // the single step ends one pass only, so the child waits there with its time used up.
        EXPECT_EQ(a->getElapsed(), 150.0) << loops;
        EXPECT_EQ(queue->getStatus(), Tween::status_started) << loops;
    }
}

TEST_F(QueueTest, NestedQueueHandsOnTheTimeItsLastChildOvershot) {
    auto a = child(100);
    auto b = child(100);
    auto inner = TweenQueue::create({a});
    auto outer = TweenQueue::create({inner, b});
    holder->addTween(intrusive_ptr<Tween>(outer));
    // The same timeline as a flat queue of a and b.
    EXPECT_EQ(runUntilFinished(*outer, 30), 7);
    EXPECT_EQ(b->getElapsed(), 110.0);
}

TEST_F(QueueTest, NestedQueuePlaysFullyOnEveryPassOfItsParent) {
    auto a = child(100);
    auto inner = TweenQueue::create({a});
    auto outer = TweenQueue::create({inner});
    outer->setLoops(2);
    EventLog innerLog;
    innerLog.listenTo(*inner);
    holder->addTween(intrusive_ptr<Tween>(outer));
    // Two passes of 100 ms in frames of 50. The inner queue has finished after the first pass and
    // must be rewound to play again.
    EXPECT_EQ(runUntilFinished(*outer, 50), 4);
    EXPECT_EQ(innerLog.count("begin"), 2);
    EXPECT_EQ(innerLog.count("done"), 2);
    // a started twice and wrote its full run each time.
    int starts = 0;
    for (const auto& call : a->calls)
        starts += call == "start";
    EXPECT_EQ(starts, 2);
}

TEST_F(QueueTest, ResetRewindsPassesAndChildren) {
    auto a = child(100);
    auto queue = TweenQueue::create({a});
    holder->addTween(intrusive_ptr<Tween>(queue));
    EXPECT_EQ(runUntilFinished(*queue, 50), 2);
    queue->reset();
    EXPECT_EQ(queue->getPassesDone(), 0);
    EXPECT_EQ(queue->getCurrent(), nullptr);
    EXPECT_EQ(a->getStatus(), Tween::status_not_started);
    EXPECT_EQ(a->getElapsed(), 0.0);
    // A finished queue has left the holder, so it has to be added again. Taking 2 frames as before
    // shows that nothing of the first run was carried over.
    holder->addTween(intrusive_ptr<Tween>(queue));
    EXPECT_EQ(runUntilFinished(*queue, 50), 2);
}

TEST_F(QueueTest, LosingTheClientEndsTheChildrenToo) {
    auto a = child(100);
    auto b = child(100);
    auto queue = TweenQueue::create({a, b});
    holder->addTween(intrusive_ptr<Tween>(queue));
    // Drops the test's reference to the holder. The queue and its children stay alive through the
    // test's own pointers and can still be asked for their state.
    holder = nullptr;
    EXPECT_EQ(queue->getStatus(), Tween::status_finished);
    EXPECT_EQ(a->getClient(), nullptr);
    EXPECT_EQ(b->getClient(), nullptr);
}

TEST_F(QueueTest, AddRefusesNullAndListedTweens) {
    intrusive_ptr<TweenQueue> queue(new TweenQueue());
    EXPECT_FALSE(queue->add(nullptr));
    // This tween already sits in the holder's list, so the queue must refuse it; in both it would
    // be updated twice a frame.
    auto running = holder->addTween(child(100));
    {
        // The refusals print an error. The capture ends with the block, so later output is not
        // swallowed.
        scene_test::StdoutCapture capture;
        EXPECT_FALSE(queue->add(running));
        // A queue inside itself would be its own child and never come to an end.
        EXPECT_FALSE(queue->add(intrusive_ptr<Tween>(queue)));
        EXPECT_NE(capture.text().find("error: TweenQueue::add"), std::string::npos);
    }
    auto free = child(100);
    EXPECT_EQ(queue->add(free).get(), free.get());
    EXPECT_EQ(queue->getChildCount(), 1);
    EXPECT_EQ(free->getStatus(), Tween::status_not_started);  // not started by adding
    // Just the tween added above; a child waiting in a queue does not count as one of the
    // holder's.
    EXPECT_EQ(holder->countTweens(), 1);
}

TEST_F(QueueTest, PassEndListenerThatEndsTheQueueStopsIt) {
    auto queue = TweenQueue::create({child(10)});
    queue->setLoops(3);
    EventLog log;
    log.listenTo(*queue);
    // Added after the log's listeners, and it takes the client away while the queue is still
    // handling the end of its pass.
    queue->addEventListener(engine::event_ids::TWEEN_QUEUE_END,
                            EventCallback::fromFunction([&](Event*) { queue->setClient(nullptr); }));
    holder->addTween(intrusive_ptr<Tween>(queue));
    // A frame of 20 ms ends the child of 10. The queue is finished from inside its own event and
    // must not start the second of its three passes.
    EXPECT_EQ(runUntilFinished(*queue, 20), 1);
    EXPECT_EQ(log.count("end"), 1);
    EXPECT_EQ(log.count("done"), 0);
    // The pass that was cut short is not counted, just as no done event is sent for the queue.
    EXPECT_EQ(queue->getPassesDone(), 0);
}

}  // namespace
