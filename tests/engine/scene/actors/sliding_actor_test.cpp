// The sliding container through the stage's pointer input and a hand-moved
// engine time: drag bounds, the touch threshold that takes the press from
// the children, the fling speed from the history, inertia in 16 ms steps
// with its events, and all of it across the engine time's 32-bit wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors_test_support.h"
#include "engine/core/engine_time.h"
#include "engine/scene/actors/sliding_actor.h"
#include "tests/support/actor_chain.h"

namespace {

using namespace engine;
using actors_test::advanceTime;
using actors_test::advanceTimeTo;
using actors_test::frame;
using actors_test::touch;

// Scrolls content inside a 200 x 200 view and checks both the content's position and the events
// the view sends. Listeners added in SetUp copy each event's type and speed into a list, so tests
// can read the sequence after the fact. Touches set up a drag, and calls to frame move the time on
// and let the slide advance. A release sends BEGIN, inertia frames send SLIDING, and END closes
// the slide. The default content is 5000 tall, so a fling dies out long before it meets a bound.
struct Seen {
    int type;
    Vector2 speed;
};

class Sliding : public ::testing::Test {
protected:
    void SetUp() override {
        stage = new Stage(false);
        stage->setSize(1000, 1000);
        view = new SlidingActor();
        view->setSize(200, 200);
        stage->addChild(view);
        setContentSize(300, 5000);
        for (int type : {SlidingActor::SlidingEvent::BEGIN, SlidingActor::SlidingEvent::SLIDING,
                         SlidingActor::SlidingEvent::END}) {
            view->addEventListener(type, EventCallback::fromFunction([this](Event* e) {
                                       seen.push_back({e->type, static_cast<SlidingActor::SlidingEvent*>(e)->speed});
                                   }));
        }
        frame(*stage);
    }

    // Replaces the current content, so a test can change the bounds after SetUp has run.
    void setContentSize(float w, float h) {
        content = new Actor();
        content->setSize(w, h);
        view->setContent(content);
    }

    // Presses at (100, 190), moves up 200 pixels in six 16 ms frames and
    // releases at once after the seventh.
    void fling() {
        // The 200 units are covered in six steps of 16 ms, so the expected release speed is -200 *
        // 1000 / 96, about -2083 units a second.
        touch(*stage, TouchEvent::TOUCH_DOWN, 100, 190);
        for (int k = 1; k <= 6; ++k) {
            frame(*stage);
            touch(*stage, TouchEvent::MOVE, 100, 190 - k * 200.0f / 6);
        }
        frame(*stage);
        touch(*stage, TouchEvent::TOUCH_UP, 100, 190 - 200);
    }

    int count(int type) const {
        int n = 0;
        for (const Seen& s : seen)
            n += s.type == type;
        return n;
    }

    spStage stage;
    intrusive_ptr<SlidingActor> view;
    spActor content;
    std::vector<Seen> seen;
};

TEST_F(Sliding, BoundsKeepTheWindowCovered) {
    setContentSize(300, 500);
    // The rectangle is position and size: x runs from 200 - 300 = -100 to 0 and y from 200 - 500 =
    // -300 to 0, so no edge of the content can enter the window.
    EXPECT_EQ(view->getDragHandler().getDragBounds(), RectF(-100, -300, 100, 300));
    setContentSize(100, 150);
    // Content smaller than the window has no room to move on either axis, and the drag below
    // leaves it at the origin.
    EXPECT_EQ(view->getDragHandler().getDragBounds(), RectF(0, 0, 0, 0));
    touch(*stage, TouchEvent::TOUCH_DOWN, 50, 50);
    frame(*stage);
    touch(*stage, TouchEvent::MOVE, 150, 120);
    EXPECT_EQ(content->getPosition(), Vector2(0, 0));
    touch(*stage, TouchEvent::TOUCH_UP, 150, 120);
}

TEST_F(Sliding, ThresholdTakesThePressFromTheTouchedChild) {
    // The two distances sit on either side of the limit: 14 units is still a tap on the child, 15
    // already belongs to the slide.
    for (float distance : {14.0f, 15.0f}) {
        spActor button(new Actor());
        button->setSize(50, 50);
        button->setPosition(20, 20);
        content->addChild(button);
        int clicks = 0;
        button->addEventListener(TouchEvent::CLICK, EventCallback::fromFunction([&](Event*) { ++clicks; }));
        touch(*stage, TouchEvent::TOUCH_DOWN, 40, 40);
        frame(*stage);
        // Both end points, y 26 and y 25, are still over the button, so a missing click means the
        // press was taken away, not that the release fell outside.
        touch(*stage, TouchEvent::MOVE, 40, 40 - distance);
        const bool pressed = button->getPressed() != 0;
        frame(*stage);
        touch(*stage, TouchEvent::TOUCH_UP, 40, 40 - distance);
        EXPECT_EQ(pressed, distance < 15) << distance;
        EXPECT_EQ(clicks, distance < 15 ? 1 : 0) << distance;
        button->detachFromParent();
        // Ends the slide the release may have begun and puts the content back, so the second
        // distance starts from the same place.
        view->snap();
        content->setPosition(0, 0);
    }
}

TEST_F(Sliding, FlingGivesTheSpeedOfTheLastMovesAndDecays) {
    fling();
    ASSERT_EQ(count(SlidingActor::SlidingEvent::BEGIN), 1);
    EXPECT_NEAR(seen.back().speed.y, -200 * 1000.0f / 96, 0.1);
    EXPECT_EQ(seen.back().speed.x, 0);
    float last = seen.back().speed.y;
    float position = content->getY();
    int frames = 0;
    // The speed shrinks by 3 percent a frame and needs about 217 frames to die out. The limit of
    // 1000 keeps a slide that never stops from hanging the test.
    while (view->isSliding() && frames < 1000) {
        frame(*stage);
        ++frames;
        // In the last frame END follows SLIDING, so the step is then the second entry from the
        // end.
        const Seen& step = seen[seen.size() - (view->isSliding() ? 1 : 2)];
        ASSERT_EQ(step.type, SlidingActor::SlidingEvent::SLIDING);
        // The content moves by the speed from before the step, and the speed decays afterwards:
        // the first frame moves it by -2083 * 0.016, about -33, and leaves -2021.
        EXPECT_NEAR(content->getY(), position + last * 0.016f, 1e-2);
        EXPECT_NEAR(step.speed.y, last * 0.97f, 1e-2);
        last = step.speed.y;
        position = content->getY();
    }
    EXPECT_FALSE(view->isSliding());
    EXPECT_EQ(seen.back().type, SlidingActor::SlidingEvent::END);
    EXPECT_EQ(seen.back().speed, Vector2(0, 0));
    // The slide stops once the squared speed is under 8, which is a speed of about 2.8.
    EXPECT_LT(last * last, 8);
    EXPECT_EQ(count(SlidingActor::SlidingEvent::SLIDING), frames);
}

TEST_F(Sliding, InertiaStopsAtABoundOnThatAxis) {
    setContentSize(300, 500);
    fling();
    // The drag leaves the content at -200. Three frames add about 33, 32 and 31 units and reach
    // -297, and the fourth would pass the bound and is held at -300. With no speed on x, the whole
    // slide ends there.
    frame(*stage);
    frame(*stage);
    frame(*stage);
    frame(*stage);
    EXPECT_EQ(content->getY(), -300);
    EXPECT_FALSE(view->isSliding());
}

TEST_F(Sliding, StillHoldEndsInTheNextFrame) {
    touch(*stage, TouchEvent::TOUCH_DOWN, 100, 100);
    for (int k = 0; k < 5; ++k)
        frame(*stage);
    touch(*stage, TouchEvent::MOVE, 103, 102);
    frame(*stage);
    touch(*stage, TouchEvent::TOUCH_UP, 103, 102);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().type, SlidingActor::SlidingEvent::BEGIN);
    // BEGIN is sent even when there is no speed to slide with, so a listener still gets its
    // matching END one frame later.
    EXPECT_EQ(seen.back().speed, Vector2(0, 0));
    frame(*stage);
    EXPECT_EQ(seen.back().type, SlidingActor::SlidingEvent::END);
    EXPECT_FALSE(view->isSliding());
}

TEST_F(Sliding, TapInOneFrameMovesNothing) {
    touch(*stage, TouchEvent::TOUCH_DOWN, 100, 100);
    // Press and release share one engine time, so there is no elapsed time to take a speed from,
    // and the result must be zero.
    touch(*stage, TouchEvent::TOUCH_UP, 100, 100);
    EXPECT_EQ(seen.back().type, SlidingActor::SlidingEvent::BEGIN);
    EXPECT_EQ(seen.back().speed, Vector2(0, 0));
    frame(*stage);
    EXPECT_EQ(seen.back().type, SlidingActor::SlidingEvent::END);
    EXPECT_EQ(content->getPosition(), Vector2(0, 0));
}

TEST_F(Sliding, BeginListenerCanStopTheSlide) {
    view->addEventListener(SlidingActor::SlidingEvent::BEGIN, EventCallback::fromFunction([](Event* e) {
                               // The speed in the event is read back after the listeners have run,
                               // so writing zero here cancels the inertia.
                               static_cast<SlidingActor::SlidingEvent*>(e)->speed = Vector2();
                           }));
    fling();
    const float y = content->getY();
    frame(*stage);
    EXPECT_FALSE(view->isSliding());
    EXPECT_EQ(content->getY(), y);
}

TEST_F(Sliding, LongPauseSimulatesNoStep) {
    fling();
    const float y = content->getY();
    // A frame of 300 ms is skipped rather than caught up in many small steps, which would make the
    // content jump. The slide itself survives and goes on with the next normal frame.
    frame(*stage, 300);
    EXPECT_EQ(content->getY(), y);
    frame(*stage);
    EXPECT_LT(content->getY(), y);
}

TEST_F(Sliding, LockedIgnoresThePointer) {
    view->setLocked(true);
    fling();
    EXPECT_EQ(content->getPosition(), Vector2(0, 0));
    EXPECT_EQ(count(SlidingActor::SlidingEvent::BEGIN), 0);
}

TEST_F(Sliding, FlingAcrossTheEngineTimeWrapKeepsItsSpeed) {
    // Leaves 40 ms before the largest 32-bit value, so the wrap falls inside the fling. The check
    // for a negative time proves that it was crossed.
    advanceTimeTo(2147483647 - 40);
    frame(*stage);
    fling();
    ASSERT_LT(getTimeMS(), 0);
    ASSERT_EQ(count(SlidingActor::SlidingEvent::BEGIN), 1);
    EXPECT_NEAR(seen.back().speed.y, -200 * 1000.0f / 96, 0.1);
    const float y = content->getY();
    frame(*stage);
    // The last event already holds the decayed speed. Dividing by 0.97 gives back the speed this
    // step moved with.
    EXPECT_NEAR(content->getY(), y + seen.back().speed.y / 0.97f * 0.016f, 0.05);
}

TEST_F(Sliding, SerialisedWithoutItsWindow) {
    pugi::xml_document doc;
    SerializeData data;
    // The placeholder name is replaced by serialize, and the missing child nodes show that neither
    // the inner window nor the content is written.
    data.node = doc.append_child("-");
    view->serialize(&data);
    EXPECT_STREQ(data.node.name(), "SlidingActor");
    EXPECT_FALSE(data.node.first_child());
}

TEST_F(Sliding, AContentTheWindowCannotAdoptLeavesTheOldOne) {
    // The window's subtree has room for a chain of `room` levels: one more,
    // or an actor holding the view, is refused with a log line.
    const int room = Actor::kMaxTreeLevels - view->getClip()->countLevelsAbove();
    const spActor old = content;
    // The stage is an ancestor of the view, so adopting it would close a loop in the tree. After
    // either refusal the old content must still be both the view's content and the window's child.
    for (const spActor& refused : {test_support::actorChain(room + 1), spActor(stage.get())}) {
        view->setContent(refused);
        EXPECT_EQ(view->getContent(), old);
        EXPECT_EQ(old->getParent(), view->getClip().get());
    }
    // A chain of exactly the remaining depth is accepted, and the old content then loses its
    // parent. The local reference keeps it alive for the check.
    const spActor fits = test_support::actorChain(room);
    view->setContent(fits);
    EXPECT_EQ(view->getContent(), fits);
    EXPECT_EQ(old->getParent(), nullptr);
}

}  // namespace
