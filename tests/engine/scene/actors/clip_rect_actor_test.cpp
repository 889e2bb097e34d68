// Pointer input through a clipping actor: a point outside its rectangle
// reaches neither its children nor the actor, with clipping on or off.
#include "engine/scene/actors/clip_rect_actor.h"

#include <gtest/gtest.h>

#include "engine/scene/touch_event.h"

namespace {

using namespace engine;

// Hands touch events straight to a clipping actor, with no stage, and counts how many reach its
// child. The actor covers 10 to 30 on both axes of its parent's space, while its 100 x 100 child
// spills over to 110. A point such as (50, 50) therefore lies on the child but outside the
// rectangle and must be refused.
TEST(ClipRectActorInput, PointsOutsideTheRectangleReachNoChild) {
    for (bool clipping : {true, false}) {
        spClipRectActor clip(new ClipRectActor());
        clip->setClipping(clipping);
        clip->setPosition(10, 10);
        clip->setSize(20, 20);
        spActor child(new Actor());
        child->setSize(100, 100);
        clip->addChild(child);
        int reached = 0;
        child->addEventListener(TouchEvent::TOUCH_DOWN, EventCallback::fromFunction([&reached](Event*) { ++reached; }));

        struct Case {
            Vector2 point;  // in the clip actor's parent space
            int reaches;
        };
        // (29, 29) is just inside the far corner, and (5, 15) misses on one axis alone.
        const Case cases[] = {{Vector2(15, 15), 1}, {Vector2(50, 50), 0}, {Vector2(5, 15), 0}, {Vector2(29, 29), 1}};
        for (const Case& c : cases) {
            reached = 0;
            TouchEvent event(TouchEvent::TOUCH_DOWN, true, c.point);
            event.index = 0;
            clip->handleEvent(&event);
            EXPECT_EQ(reached, c.reaches) << c.point.x << "," << c.point.y << " clipping " << clipping;
        }
    }
}

TEST(ClipRectActorCopy, TheCloneKeepsClipping) {
    spClipRectActor clip(new ClipRectActor());
    clip->setClipping(false);
    clip->setSize(7, 8);
    spActor copy = clip->clone();
    auto* clone = dynamic_cast<ClipRectActor*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->getClipping());
    EXPECT_EQ(clone->getSize(), Vector2(7, 8));
}

}  // namespace
