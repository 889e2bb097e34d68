// Tweens of the actor's own properties.
#include <gtest/gtest.h>

#include "engine/scene/actor_tweens.h"
#include "scene_test_support.h"

using namespace engine;

namespace {

// Runs the actor's tweens through `total` ms in steps of `step`, one frame each.
template <class Check>
void run(Actor& actor, int total, int step, Check check) {
    for (int t = 0; t < total; t += step) {
        // The frame moves on before each update, so a step counts as a frame of its own. A total
        // that `step` does not divide is overshot: 100 in steps of 30 makes four updates, 120 ms.
        scene_test::nextFrame();
        actor.update(scene_test::step(step));
        check();
    }
}

}  // namespace

TEST(ActorTweens, AlphaOvershootIsClampedInsteadOfWrapping) {
    spActor a(new Actor());
    a->setAlpha(0);
    intrusive_ptr<TweenAlpha> fade(new TweenAlpha(255));
    // The back easing passes its target before halfway and settles on it at the end, so from 500
    // ms on the raw value is above 255; cut to eight bits, 260 would read as 4.
    fade->init(1000, 1, false, 0, Tween::ease_outBack);
    a->addTween(fade);
    int lowestAfterHalf = 255;
    int elapsed = 0;
    run(*a, 1000, 50, [&] {
        elapsed += 50;
        if (elapsed >= 500)
            lowestAfterHalf = std::min<int>(lowestAfterHalf, a->getAlpha());
    });
    EXPECT_EQ(lowestAfterHalf, 255);
    EXPECT_EQ(a->getAlpha(), 255);
}

TEST(ActorTweens, VectorAndScalarPropertiesReachTheirEnd) {
    spActor a(new Actor());
    a->setPosition(10, 20);
    intrusive_ptr<TweenPosition> move(new TweenPosition(Vector2(110, -80)));
    move->init(100);
    a->addTween(move);
    intrusive_ptr<TweenRotationDegrees> turn(new TweenRotationDegrees(90.0f));
    turn->init(100);
    a->addTween(turn);
    Vector2 halfway;
    int elapsed = 0;
    run(*a, 100, 10, [&] {
        elapsed += 10;
        if (elapsed == 50)
            halfway = a->getPosition();
    });
    // Half of each distance: 10 + 100 / 2 = 60 and 20 - 100 / 2 = -30.
    EXPECT_NEAR(halfway.x, 60, 1e-3);
    EXPECT_NEAR(halfway.y, -30, 1e-3);
    EXPECT_EQ(a->getPosition(), Vector2(110, -80));
    EXPECT_NEAR(a->getRotationDegrees(), 90.0f, 1e-4);
}

TEST(ActorTweens, WrappedPositionStaysInItsRange) {
    spActor a(new Actor());
    intrusive_ptr<TweenXMod> slide(new TweenXMod(250, 0, 100));
    slide->init(100);
    a->addTween(slide);
    // The goal 250 lies beyond 100, so the range is checked after each step; the end value alone
    // would miss an excursion.
    run(*a, 100, 10, [&] {
        EXPECT_GE(a->getX(), 0.0f);
        EXPECT_LE(a->getX(), 100.0f);
    });
}
