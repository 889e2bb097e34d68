// The scroll view under real pointer sequences: the drag inside and beyond
// the bounds, the bounce-back and its easing, inertia and when it does not
// start, braking at the bounds, the press that turns into a drag, a second
// finger, and directions.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ext/scroll_view_actor.h"
#include "engine/scene/tween.h"
#include "tests/engine/ext/view_fixture.h"
#include "tests/support/actor_chain.h"

namespace {

using engine::ScrollViewActor;
using engine::ScrollViewDirection;
using engine::Vector2;

class ScrollView : public ext_test::ViewFixture {
protected:
    // A vertical view of 100 x 100 over a content of 100 x `height`.
    ScrollViewActor* vertical(float height = 300) {
        view = new ScrollViewActor();
        place(view.get(), 100, 100);
        content = box(0, 0, 100, height);
        view->setContent(content.get());
        return view.get();
    }
    float y() const { return content->getY(); }

    engine::spScrollViewActor view;
    engine::spActor content;
};

TEST_F(ScrollView, EachMoveIsScaledByTheAmountMeasuredBeforeIt) {
    vertical();
    press(50, 50);
    const struct {
        float to;
        float contentY;
    } moves[] = {
        {30, -20},  // inside: one to one
        {60, 10},   // starts inside, ends outside: in full
        {70, 13},   // outside: three tenths
        {50, 7},
        {20, -2},   // starts outside: 30 * 0.3 brings it in to -2
        {10, -12},
    };
    for (const auto& m : moves) {
        move(50, m.to);
        EXPECT_NEAR(y(), m.contentY, 1e-4) << m.to;
    }
    EXPECT_EQ(content->getX(), 0);
}

TEST_F(ScrollView, ReleaseOutsideBouncesBackInOneEasedSecond) {
    vertical();
    press(50, 50);
    move(50, 60);  // 10 below the top
    clock.step(16);
    move(50, 70);  // 13
    clock.step(16);
    release(50, 70);
    ASSERT_TRUE(view->isAutoScrolling());
    const float start = y();
    EXPECT_NEAR(start, 13, 1e-4);
    frames(*view, 2, 250);
    // outQuart at one half: 1 - 0.5^4.
    EXPECT_NEAR(y(), start * (1 - 0.9375f), 1e-3);
    frames(*view, 2, 250);
    EXPECT_EQ(y(), 0);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollView, AFlingGlidesSevenTenthsOfItsVelocity) {
    vertical(5000);
    press(50, 95);
    for (int i = 1; i <= 3; ++i) {
        clock.step(10);
        move(50, 95 - 10 * float(i));
    }
    clock.step(10);
    release(50, 65);  // 30 px in 40 ms: 750 px/s upwards
    ASSERT_TRUE(view->isAutoScrolling());
    EXPECT_NEAR(view->touchMoveVelocity().y, -750, 1e-2);
    // The glide is planned for the fourth root of 750 / 5 seconds (3.5 s);
    // eased out, it is within the float epsilon of its end after 98 % of that.
    frames(*view, 206, 16);  // 3.296 s
    EXPECT_TRUE(view->isAutoScrolling());
    frames(*view, 14, 16);  // 3.52 s
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(y(), -30 - 525, 1e-2);
}

TEST_F(ScrollView, NoInertiaForSlowOrInstantDrags) {
    // Moves all within one frame span no time.
    vertical(5000);
    press(50, 100);
    move(50, 80);
    move(50, 60);
    release(50, 60);
    EXPECT_FALSE(view->isAutoScrolling());
    // A drag whose samples span half a second or more.
    press(50, 100);
    for (int i = 0; i < 4; ++i) {
        clock.step(130);
        move(50, 90 - 10 * float(i));
    }
    release(50, 60);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(view->touchMoveVelocity().y, 0);
}

TEST_F(ScrollView, AnAutoScrollBrakesWhereItCrossesTheBounds) {
    vertical();
    view->startAutoScroll(Vector2(0, -400), 1.0f, false);  // 200 past the bottom bound
    // Inside for its first half (to -200), then twenty times faster over a
    // twentieth of the rest: it turns soon after the crossing, just outside,
    // where its last step starts the bounce-back.
    int ms = 0;
    float lowest = 0;
    while (ms < 1000) {
        frame(*view, 10);
        ms += 10;
        if (y() > lowest)
            break;
        lowest = y();
    }
    EXPECT_LT(ms, 600);
    EXPECT_LT(lowest, -200);
    EXPECT_GT(lowest, -215);
    EXPECT_TRUE(view->isAutoScrolling());
    frames(*view, 70, 16);
    EXPECT_NEAR(y(), -200, 1e-3);
}

TEST_F(ScrollView, APressTurnsIntoADragAtTheCancelDistance) {
    vertical();
    engine::spActor button = box(10, 10, 50, 50, content.get());
    press(20, 20);
    EXPECT_EQ(button->getPressed(), 1);
    move(20, 10);  // 10 px from the press
    EXPECT_EQ(button->getPressed(), 1);
    move(20, 5);   // 15 px
    EXPECT_EQ(button->getPressed(), 0);
}

TEST_F(ScrollView, ASecondFingerTakesOver) {
    vertical();
    press(50, 50, 1);
    move(50, 40, 1);
    EXPECT_NEAR(y(), -10, 1e-4);
    press(50, 80, 2);
    move(50, 20, 1);  // the first finger no longer counts
    EXPECT_NEAR(y(), -10, 1e-4);
    move(50, 60, 2);
    EXPECT_NEAR(y(), -30, 1e-4);
    release(50, 60, 1);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollView, AHorizontalViewNeverMovesAcrossAndComesToRest) {
    view = new ScrollViewActor();
    place(view.get(), 100, 100);
    view->setDirection(ScrollViewDirection::HORIZONTAL);
    content = box(0, 20, 300, 100);  // 20 out of place across the direction
    view->setContent(content.get());
    press(50, 50);
    move(30, 30);
    EXPECT_NEAR(content->getX(), -20, 1e-4);
    clock.step(16);
    release(30, 30);
    frames(*view, 200, 16);
    EXPECT_FALSE(view->isAutoScrolling());  // no bounce-backs of no length, one after another
    EXPECT_EQ(content->getY(), 20);
    EXPECT_FALSE(view->startBounceBack());
}

TEST_F(ScrollView, DirectionsOutsideTheTableMoveBothWays) {
    vertical();
    content->setSize(300, 300);
    view->setDirection(ScrollViewDirection(7));
    press(50, 50);
    move(40, 40);
    EXPECT_NEAR(content->getX(), -10, 1e-4);
    EXPECT_NEAR(y(), -10, 1e-4);
    view->setDirection(ScrollViewDirection::NONE);
    move(20, 20);
    EXPECT_NEAR(y(), -10, 1e-4);
}

TEST_F(ScrollView, StoppedBounceBackLeavesTheContentOutside) {
    vertical();
    press(50, 50);
    move(50, 80);
    release(50, 80);
    frame(*view, 100);
    view->stopAutoScrolling();
    const float stopped = y();
    frames(*view, 10);
    EXPECT_GT(stopped, 0);
    EXPECT_EQ(y(), stopped);
    EXPECT_TRUE(view->isOutOfBounds());
    EXPECT_TRUE(view->isOutOfBoundsAt(0));
    EXPECT_FALSE(view->isOutOfBoundsAt(1));
}

TEST_F(ScrollView, ASmallContentRestsAtTheTopLeft) {
    vertical(40);
    press(50, 50);
    move(50, 10);  // up: the bottom edge (widened to the view) is out
    EXPECT_NEAR(y(), -40, 1e-4);
    release(50, 10);
    frames(*view, 70);
    EXPECT_NEAR(y(), 0, 1e-3);
}

TEST_F(ScrollView, WithoutContentNothingFails) {
    view = new ScrollViewActor();
    place(view.get(), 100, 100);
    press(50, 50);
    move(50, 10);
    release(50, 10);
    frames(*view, 3);
    EXPECT_EQ(view->outOfBoundsAmount(Vector2(5, 5)), Vector2());
    EXPECT_EQ(view->getInnerContainerPosition(), Vector2());
    view->setInnerContainerPosition(Vector2(3, 3));
    EXPECT_EQ(view->getInnerContainerSize(), Vector2());
}

TEST_F(ScrollView, AContentThatWouldMakeTheTreeTooDeepLeavesTheOldOne) {
    vertical();
    const int room = engine::Actor::kMaxTreeLevels - view->getContentHolder()->countLevelsAbove();
    const engine::spActor old = content;
    view->setContent(test_support::actorChain(room + 1).get());
    EXPECT_EQ(view->getContent(), old.get());
    EXPECT_EQ(old->getParent(), view->getContentHolder());
    const engine::spActor fits = test_support::actorChain(room);
    view->setContent(fits.get());
    EXPECT_EQ(view->getContent(), fits.get());
    EXPECT_EQ(fits->getParent(), view->getContentHolder());
}

}  // namespace
