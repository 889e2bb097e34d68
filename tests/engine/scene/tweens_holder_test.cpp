/*
 * Checks how a holder keeps its list of tweens and steps them once per frame step. Tweens are
 * added, which starts them, and then advanced by the holder's update, which walks the list and
 * drops the ones that finish. The update relies on a process-wide update id and on the step index
 * to ignore a step it has already run, so the id has to advance between frames. Much of the code
 * changes the list from inside listeners while that walk is under way, or lets listeners throw.
 */
#include "engine/scene/tweens_holder.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/tween_events.h"
#include "engine/scene/update_id.h"
#include "scene_test_support.h"

namespace {

using engine::Event;
using engine::EventCallback;
using engine::intrusive_ptr;
using engine::Tween;
using scene_test::nextFrame;
using scene_test::RecordingTween;
using scene_test::step;
using scene_test::TestHolder;

// The tween comes back set up but not started, because the holder starts it in addTween. Without a
// name argument setName is not called.
intrusive_ptr<RecordingTween> makeTween(int duration, int loops = 1, const char* name = nullptr) {
    intrusive_ptr<RecordingTween> t(new RecordingTween());
    t->init(duration, loops);
    if (name)
        t->setName(name);
    return t;
}

class HolderTest : public ::testing::Test {
protected:
    // The id must move on before the update. Otherwise a second call with the same step index
    // would count as a repeat and be ignored.
    void frame(int dt) {
        nextFrame();
        holder->update(step(dt));
    }
    // Follows the list's own links from the first tween, so comparing the result checks order as
    // well as membership. The raw pointers hold no reference and serve only for comparison.
    std::vector<Tween*> listed() const {
        std::vector<Tween*> out;
        for (Tween* t = holder->getFirstTween(); t; t = t->nextInList())
            out.push_back(t);
        return out;
    }

    intrusive_ptr<TestHolder> holder{new TestHolder()};
};

// Ids go up by one but skip zero, so -1 is followed by 1. INT_MAX wraps to INT_MIN, which plain
// signed addition must not be relied on to do, as its overflow is undefined in C++.
TEST(UpdateId, FollowingIds) {
    struct Case {
        int id, next;
    };
    const Case cases[] = {{0, 1}, {1, 2}, {-2, -1}, {-1, 1}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MIN + 1}};
    for (const Case& c : cases)
        EXPECT_EQ(engine::core::followingUpdateId(c.id), c.next) << c.id;
    // The current id is shared by the whole process and depends on what ran before, so it is
    // compared with its own successor and not with a fixed number.
    const int before = engine::core::getUpdateId();
    engine::core::nextUpdateId();
    EXPECT_EQ(engine::core::getUpdateId(), engine::core::followingUpdateId(before));
}

TEST_F(HolderTest, AddTweenStartsItOnTheHolderAndAppendsIt) {
    // A null tween is refused with an empty result and leaves the list alone, as the later count
    // of two confirms.
    EXPECT_FALSE(holder->addTween(intrusive_ptr<Tween>()));
    auto a = holder->addTween(makeTween(100));
    auto b = holder->addTween(makeTween(100));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getClient(), holder.get());
    EXPECT_EQ(a->getStatus(), Tween::status_started);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"start"}));
    EXPECT_EQ(listed(), (std::vector<Tween*>{a.get(), b.get()}));
    EXPECT_EQ(holder->countTweens(), 2);
}

// The options replace the 100 ms given by makeTween and must be applied before the start. Applied
// later, the delay would be missed and the status would be started.
TEST_F(HolderTest, AddTweenWithOptionsInitialisesFirst) {
    engine::TweenOptions options;
    options.duration = 40;
    options.delay = 10;
    auto t = holder->addTween(makeTween(100), options);
    EXPECT_EQ(t->getDuration(), 40);
    EXPECT_EQ(t->getStatus(), Tween::status_delayed);
}

// A tween can be in one list at a time, so its own holder and a foreign one both refuse it. The
// refusal returns an empty pointer, logs an error and leaves the list and client as they were.
TEST_F(HolderTest, ATweenInAListIsRefused) {
    auto t = holder->addTween(makeTween(100));
    intrusive_ptr<TestHolder> other(new TestHolder());
    for (TestHolder* target : {holder.get(), other.get()}) {
        scene_test::StdoutCapture capture;
        // Passing a copy lets the test keep its own reference for the checks below.
        EXPECT_FALSE(target->addTween(intrusive_ptr<Tween>(t)));
        EXPECT_NE(capture.text().find("error: addTween: the tween is already in a tween list"), std::string::npos);
    }
    EXPECT_EQ(holder->countTweens(), 1);
    EXPECT_EQ(other->countTweens(), 0);
    EXPECT_EQ(t->getClient(), holder.get());
}

// Calls update directly, with no id advance since the holder was built. A new holder must not
// mistake the current id for one it has already handled.
TEST_F(HolderTest, NewHolderUpdatesBeforeAnyFrameIdAdvance) {
    auto t = holder->addTween(makeTween(100));
    holder->update(step(10));
    EXPECT_EQ(t->getElapsed(), 10.0);
}

// A repeat is recognised by the same update id together with the same step index, so the elapsed
// time stays at 10 until the next frame.
TEST_F(HolderTest, OneStepIndexRunsOncePerFrame) {
    auto t = holder->addTween(makeTween(1000));
    frame(10);
    holder->update(step(10));  // the same step reached again (a shared holder)
    EXPECT_EQ(t->getElapsed(), 10.0);
    frame(10);
    EXPECT_EQ(t->getElapsed(), 20.0);
}

// Within one frame the step indexes 0, 1 and 2 each count, giving 3 x 10 = 30. Going back to index
// 1 is ignored, because the holder is already past it.
TEST_F(HolderTest, EveryFixedStepOfAFrameAdvancesTheTweens) {
    auto t = holder->addTween(makeTween(1000));
    nextFrame();
    for (int iteration = 0; iteration < 3; ++iteration)
        holder->update(step(10, iteration));
    EXPECT_EQ(t->getElapsed(), 30.0);
    holder->update(step(10, 1));  // a second owner replaying an earlier step
    EXPECT_EQ(t->getElapsed(), 30.0);
}

// After the second frame the total is 40, beyond the 30 ms tween. It leaves the list during that
// same update, not one frame later.
TEST_F(HolderTest, FinishedTweensLeaveTheListInTheirLastUpdate) {
    auto shortOne = holder->addTween(makeTween(30));
    auto longOne = holder->addTween(makeTween(1000));
    frame(20);
    EXPECT_EQ(holder->countTweens(), 2);
    frame(20);
    EXPECT_EQ(shortOne->getStatus(), Tween::status_finished);
    EXPECT_FALSE(shortOne->isListed());
    EXPECT_EQ(listed(), (std::vector<Tween*>{longOne.get()}));
}

// Adding a unique tween removes every listed tween of its name, not just the first, and leaves
// other names alone.
TEST_F(HolderTest, UniqueTweenReplacesTweensOfItsName) {
    auto a = holder->addTween(makeTween(100, 1, "move"));
    auto other = holder->addTween(makeTween(100, 1, "fade"));
    auto b = holder->addTween(makeTween(100, 1, "move"));
    auto unique = makeTween(100, 1, "move");
    // The flag takes effect inside addTween, so it has to be set first.
    unique->setUnique(true);
    holder->addTween(intrusive_ptr<Tween>(unique));
    for (const auto& gone : {a, b}) {
        EXPECT_EQ(gone->getStatus(), Tween::status_finished);
        EXPECT_FALSE(gone->isListed());
        EXPECT_EQ(gone->calls, (std::vector<std::string>{"start"}));  // not completed
    }
    EXPECT_EQ(listed(), (std::vector<Tween*>{other.get(), unique.get()}));
}

// Null and a tween from another holder's list are both ignored, so a removal through the wrong
// holder cannot end a tween that is still running elsewhere.
TEST_F(HolderTest, RemoveTween) {
    auto a = holder->addTween(makeTween(100));
    intrusive_ptr<TestHolder> other(new TestHolder());
    auto foreign = other->addTween(makeTween(100));
    holder->removeTween(intrusive_ptr<Tween>());
    holder->removeTween(foreign);
    EXPECT_EQ(foreign->getStatus(), Tween::status_started);
    EXPECT_EQ(other->countTweens(), 1);
    holder->removeTween(a);
    EXPECT_EQ(a->getStatus(), Tween::status_finished);
    EXPECT_EQ(a->getClient(), nullptr);
    EXPECT_FALSE(a->isListed());
    EXPECT_EQ(holder->countTweens(), 0);
}

// Completing a finite tween sends its done event and takes it off the list before the call
// returns. Endless tweens survive this form, while removeTweens() without completion drops them
// too.
TEST_F(HolderTest, RemoveTweensWithCompletionFiresDoneAndDropsTheFinishedAtOnce) {
    auto plain = holder->addTween(makeTween(100));
    auto silent = holder->addTween(makeTween(100, 0));
    auto counting = holder->addTween(makeTween(100, -1));
    int doneEvents = 0;
    plain->addDoneCallback(EventCallback::fromFunction([&](Event*) { ++doneEvents; }));
    holder->removeTweens(true);
    EXPECT_EQ(doneEvents, 1);
    EXPECT_EQ(plain->getStatus(), Tween::status_finished);
    EXPECT_FALSE(plain->isListed());
    // endless tweens are not ended by complete: they stay and keep running
    EXPECT_EQ(listed(), (std::vector<Tween*>{silent.get(), counting.get()}));
    frame(10);
    EXPECT_EQ(listed(), (std::vector<Tween*>{silent.get(), counting.get()}));
    EXPECT_EQ(silent->getStatus(), Tween::status_started);
    EXPECT_EQ(counting->getStatus(), Tween::status_started);
}

// A listener that raises hands its error to whoever ended the tween or
// stepped it; the event it was given is not sent again by a later update:
// the done sequence runs once (and removeTweens drops the tween at once), a
// loop is counted once.
TEST_F(HolderTest, AnEventWhoseListenerRaisedIsNotSentAgain) {
    struct Case {
        const char* label;
        int loops;
        bool loopListener;  // else the done listener raises
        bool leavesTheListAtOnce;
        // The lambdas below capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*end)(TestHolder&, Tween&);
    };
    const Case cases[] = {
        {"removeTweens(true)", 1, false, true, [](TestHolder& h, Tween&) { h.removeTweens(true); }},
        {"complete()", 1, false, false, [](TestHolder&, Tween& t) { t.complete(); }},
        {"complete(ms) past a loop", 3, true, false, [](TestHolder&, Tween& t) { t.complete(150); }},
    };
    for (const Case& c : cases) {
        // A new holder for each case keeps tweens of the previous case out of the list.
        holder = new TestHolder();
        auto tween = holder->addTween(makeTween(100, c.loops));
        int calls = 0;
        const EventCallback raising = EventCallback::fromFunction([&](Event*) {
            // Only the first call throws. A wrongly repeated event would then raise the count
            // instead of ending the test with another exception.
            if (++calls == 1)
                throw std::runtime_error("listener refused");
        });
        if (c.loopListener)
            tween->addLoopCallback(raising);
        else
            tween->addDoneCallback(raising);
        EXPECT_THROW(c.end(*holder, *tween), std::runtime_error) << c.label;
        EXPECT_EQ(calls, 1) << c.label;
        if (!c.loopListener)
            EXPECT_EQ(tween->getStatus(), Tween::status_finished) << c.label;
        // Only the removeTweens case promises this; for complete() the list is left unchecked
        // here.
        if (c.leavesTheListAtOnce)
            EXPECT_FALSE(tween->isListed()) << c.label;
        frame(10);
        EXPECT_EQ(calls, 1) << c.label << ": sent again by the next update";
        // The loops left are sent as they come.
        for (int i = 0; i < 40; ++i)
            frame(10);
        // In the loop case complete(150) used up the boundary at 100. The frames afterwards add
        // 410 ms, enough to pass 200 and 300, so the listener ends at three calls, one per loop.
        EXPECT_EQ(calls, c.loopListener ? c.loops : 1) << c.label;
    }
}

// Without completion even the endless tween goes, and the start hook remains the only one that
// ran.
TEST_F(HolderTest, RemoveTweensWithoutCompletion) {
    auto a = holder->addTween(makeTween(100));
    auto b = holder->addTween(makeTween(100, 0));
    holder->removeTweens();
    EXPECT_EQ(holder->countTweens(), 0);
    EXPECT_EQ(a->getStatus(), Tween::status_finished);
    EXPECT_EQ(b->getStatus(), Tween::status_finished);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"start"}));
}

TEST_F(HolderTest, RemoveTweensByName) {
    auto a = holder->addTween(makeTween(100, 1, "x"));
    auto b = holder->addTween(makeTween(100, 1, "y"));
    auto c = holder->addTween(makeTween(100, 1, "x"));
    holder->removeTweensByName("x");
    EXPECT_EQ(listed(), (std::vector<Tween*>{b.get()}));
    // A second tween named "y" joins the one left over, so the completing removal has to finish
    // both and not stop at the first match.
    auto d = holder->addTween(makeTween(100, 1, "y"));
    holder->removeTweensByName("y", true);
    EXPECT_EQ(b->calls.back(), "done");
    EXPECT_EQ(d->calls.back(), "done");
    // gone at once, not at the next update (which a holder off the stage never gets)
    EXPECT_EQ(holder->countTweens(), 0);
    EXPECT_FALSE(holder->getTween("y", engine::Silent));
}

// With two tweens of one name, the one added earlier is returned.
TEST_F(HolderTest, GetTweenFindsTheFirstOfItsName) {
    auto a = holder->addTween(makeTween(100, 1, "blink"));
    holder->addTween(makeTween(100, 1, "blink"));
    EXPECT_EQ(holder->getTween("blink").get(), a.get());

    struct Case {
        engine::ErrorPolicy policy;
        const char* logged;
    };
    // Every policy returns an empty pointer for a missing name and differs only in what is logged.
    // The whole output is compared, so extra text would fail as well.
    const Case cases[] = {
        {engine::Silent, ""},
        {engine::ReportWarning, "warning: can't find tween: missing\n"},
        {engine::ReportError, "error: can't find tween: missing\n"},
    };
    for (const Case& c : cases) {
        scene_test::StdoutCapture capture;
        EXPECT_FALSE(holder->getTween("missing", c.policy));
        EXPECT_EQ(capture.text(), c.logged);
    }
}

TEST_F(HolderTest, TweenAddedDuringTheWalk) {
    struct Case {
        int addDuring;  // index of the tween whose update adds one
        double elapsedAfterOneFrame;
    };
    // Appended while a tween other than the last runs: reached in the same
    // walk. Appended during the last one: waits for the next frame.
    const Case cases[] = {{0, 10.0}, {1, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.addDuring);
        intrusive_ptr<TestHolder> h(new TestHolder());
        intrusive_ptr<Tween> tweens[] = {h->addTween(makeTween(1000)), h->addTween(makeTween(1000))};
        intrusive_ptr<RecordingTween> added = makeTween(1000);
        bool done = false;
        tweens[c.addDuring]->addUpdateCallback(EventCallback::fromFunction([&](Event*) {
            // The update callback fires again in the second frame. Without this guard it would try
            // to add the tween a second time and be refused, since it is already listed.
            if (!done) {
                done = true;
                h->addTween(intrusive_ptr<Tween>(added));
            }
        }));
        nextFrame();
        h->update(step(10));
        EXPECT_EQ(added->getElapsed(), c.elapsedAfterOneFrame);
        nextFrame();
        h->update(step(10));
        EXPECT_EQ(added->getElapsed(), c.elapsedAfterOneFrame + 10.0);
    }
}

// The first tween ends at 10 ms and its done listener removes the one the walk would visit next.
// The walk must neither step the removed tween nor stop short of the two behind it.
TEST_F(HolderTest, RemovingTheNextTweenDuringTheWalkSkipsOnlyThatOne) {
    auto a = holder->addTween(makeTween(10));
    auto b = holder->addTween(makeTween(1000, 1, "b"));
    auto c = holder->addTween(makeTween(1000));
    auto d = holder->addTween(makeTween(1000));
    a->addDoneCallback(EventCallback::fromFunction([&](Event*) { holder->removeTweensByName("b"); }));
    frame(10);
    EXPECT_EQ(b->getElapsed(), 0.0);
    EXPECT_EQ(c->getElapsed(), 10.0);
    EXPECT_EQ(d->getElapsed(), 10.0);
    EXPECT_EQ(listed(), (std::vector<Tween*>{c.get(), d.get()}));
}

// The running tween removes itself and its successor, so neither can lead the walk onwards. It
// still has to reach the last tween, without stepping the first one twice.
TEST_F(HolderTest, WalkRecoversWhenTheCurrentAndNextTweensBothLeave) {
    auto a = holder->addTween(makeTween(1000));
    auto b = holder->addTween(makeTween(1000));
    auto c = holder->addTween(makeTween(1000));
    auto d = holder->addTween(makeTween(1000));
    b->addUpdateCallback(EventCallback::fromFunction([&](Event*) {
        holder->removeTween(b);
        holder->removeTween(c);
    }));
    frame(10);
    EXPECT_EQ(a->getElapsed(), 10.0);  // reached once, not again
    EXPECT_EQ(d->getElapsed(), 10.0);
    EXPECT_EQ(c->getElapsed(), 0.0);
    EXPECT_EQ(listed(), (std::vector<Tween*>{a.get(), d.get()}));
}

// Once the inner block ends, the test holds no reference and the list keeps the tween alive. The
// listener then removes it from that list in the middle of its own update, so the update must hold
// a reference until it is done.
TEST_F(HolderTest, TweenReleasedInsideItsOwnCallbackStaysValid) {
    // Declared outside the block because the listener captures it by reference and runs after the
    // block has ended.
    Tween* raw = nullptr;
    {
        auto t = holder->addTween(makeTween(10));
        raw = t.get();
        t->addDoneCallback(EventCallback::fromFunction([&](Event*) { holder->removeTween(raw); }));
    }
    // Read after the local pointer is gone but with the tween still listed, so the drop by one
    // below shows that the frame destroyed it.
    const int live = Tween::getLiveCount();
    frame(20);
    EXPECT_EQ(holder->countTweens(), 0);
    EXPECT_EQ(Tween::getLiveCount(), live - 1);
}

// The holder is the tween's client, so finishing after 10 ms detaches the holder itself, exactly
// once.
TEST_F(HolderTest, DetachFlagDetachesTheClient) {
    auto t = makeTween(10);
    t->setDetachActor(true);
    holder->addTween(intrusive_ptr<Tween>(t));
    frame(10);
    EXPECT_EQ(holder->detachCount, 1);
}

// The test's own pointer lets the tween outlive its holder. The holder must then clear the client,
// or the tween would be left pointing at a destroyed object.
TEST_F(HolderTest, DestroyedHolderEndsItsTweens) {
    auto t = holder->addTween(makeTween(100));
    holder = nullptr;
    EXPECT_EQ(t->getClient(), nullptr);
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
    EXPECT_FALSE(t->isListed());
}

TEST_F(HolderTest, TypedAddTweenKeepsTheType) {
    // Partly a compile-time check: if addTween returned a pointer to the base class, it would not
    // convert implicitly to the derived type.
    intrusive_ptr<RecordingTween> t = holder->addTween(makeTween(100));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->calls.size(), 1u);
}

}  // namespace
