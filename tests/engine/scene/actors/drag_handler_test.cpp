// Dragging through the stage's pointer input: the grabbed point stays under
// the pointer whatever the client's scale or rotation, bounds clamp, a tap
// moves nothing, and a disabled drag tracks the press without moving.
#include <gtest/gtest.h>

#include <cmath>

#include "actors_test_support.h"
#include "engine/scene/actors/drag_handler.h"
#include "engine/scene/pointer_state.h"

namespace {

using namespace engine;
using actors_test::advanceTime;
using actors_test::touch;

// Drives a drag handler by touches on a 1000 x 1000 stage and checks where its client ends up. The
// box's parent sits at (100, 100), so a stage point less 100 is a point in the space the box's
// position is given in. Time is moved by hand because a move at the same engine time as the press
// is ignored: each real drag needs a step between the two.
class Dragging : public ::testing::Test {
protected:
    void SetUp() override {
        stage = new Stage(false);
        stage->setSize(1000, 1000);
        parent = new Actor();
        parent->setPosition(100, 100);
        stage->addChild(parent);
        box = new Actor();
        box->setSize(50, 50);
        parent->addChild(box);
        drag.init(box.get());
        advanceTime(16);
    }
    // Runs while the stage and the box still exist, before the fixture's members are destroyed.
    void TearDown() override { drag.destroy(); }

    // Down at `from`, a move to `to` a frame later, up another frame later.
    void dragStage(Vector2 from, Vector2 to) {
        touch(*stage, TouchEvent::TOUCH_DOWN, from.x, from.y);
        advanceTime(16);
        touch(*stage, TouchEvent::MOVE, to.x, to.y);
        advanceTime(16);
        touch(*stage, TouchEvent::TOUCH_UP, to.x, to.y);
    }

    spStage stage;
    spActor parent;
    spActor box;
    DragHandler drag;
};

TEST_F(Dragging, GrabbedPointStaysUnderThePointer) {
    struct Case {
        const char* name;
        float scale;
        float degrees;
    };
    for (const Case& c : {Case{"plain", 1, 0}, Case{"scaled", 2, 0}, Case{"rotated", 1, 90}}) {
        box->setPosition(0, 0);
        box->setScale(c.scale);
        box->setRotationDegrees(c.degrees);
        // The grab point is taken through the box's current transform. At scale 2, local (10, 10)
        // lies at stage (120, 120), and after the drag it must lie at (130, 150).
        const Vector2 grabbed = box->local2global(Vector2(10, 10), stage.get());
        dragStage(grabbed, grabbed + Vector2(10, 30));
        const Vector2 now = box->local2global(Vector2(10, 10), stage.get());
        EXPECT_NEAR(now.x, grabbed.x + 10, 1e-3) << c.name;
        EXPECT_NEAR(now.y, grabbed.y + 30, 1e-3) << c.name;
        EXPECT_FALSE(drag.isPressed());
    }
}

TEST_F(Dragging, BoundsClampTheClient) {
    // The rectangle is position and size, so x may run from -100 to 0 and y from -300 to 0. The
    // drag asks for (20, -500) and gets (0, -300).
    drag.setDragBounds(RectF(-100, -300, 100, 300));
    dragStage(Vector2(110, 110), Vector2(130, -390));
    EXPECT_EQ(box->getPosition(), Vector2(0, -300));

    // A negative width turns clamping off on both axes: y reaches 600 although the height is 50.
    drag.setDragBounds(RectF(0, 0, -1, 50));
    box->setPosition(0, 0);
    dragStage(Vector2(110, 110), Vector2(610, 710));
    EXPECT_EQ(box->getPosition(), Vector2(500, 600));
}

TEST_F(Dragging, MoveOffTheActorKeepsDragging) {
    touch(*stage, TouchEvent::TOUCH_DOWN, 110, 110);
    advanceTime(16);
    touch(*stage, TouchEvent::MOVE, 500, 500);
    EXPECT_EQ(box->getPosition(), Vector2(390, 390));
    advanceTime(16);
    // The release point does not move the client. It stays where the last move put it, at 500 -
    // 110 = 390, and later moves find no listener.
    touch(*stage, TouchEvent::TOUCH_UP, 900, 900);
    touch(*stage, TouchEvent::MOVE, 100, 100);
    EXPECT_EQ(box->getPosition(), Vector2(390, 390));
    EXPECT_FALSE(stage->hasEventListeners(&drag));
}

TEST_F(Dragging, TapWithinOneFrameLeavesTheClientWhereItWas) {
    box->setPosition(5, 5);
    touch(*stage, TouchEvent::TOUCH_DOWN, 110, 110);
    // No time has passed since the press, so this 30-unit jump is dropped.
    touch(*stage, TouchEvent::MOVE, 140, 140);
    touch(*stage, TouchEvent::TOUCH_UP, 140, 140);
    EXPECT_EQ(box->getPosition(), Vector2(5, 5));
}

TEST_F(Dragging, DisabledDragTracksThePressOnly) {
    drag.setDragEnabled(false);
    touch(*stage, TouchEvent::TOUCH_DOWN, 110, 110);
    EXPECT_TRUE(drag.isPressed());
    advanceTime(16);
    touch(*stage, TouchEvent::MOVE, 300, 300);
    EXPECT_EQ(box->getPosition(), Vector2(0, 0));
    advanceTime(16);
    touch(*stage, TouchEvent::TOUCH_UP, 300, 300);
    EXPECT_FALSE(drag.isPressed());
}

TEST_F(Dragging, SecondPointerDoesNotPullTheClient) {
    touch(*stage, TouchEvent::TOUCH_DOWN, 110, 110, 1);
    advanceTime(16);
    // A frame has passed, so this move would count if it came from the pressing pointer. The move
    // of pointer 1 right after it does: (120, 130) less (110, 110) gives (10, 20).
    touch(*stage, TouchEvent::MOVE, 600, 600, 2);
    EXPECT_EQ(box->getPosition(), Vector2(0, 0));
    touch(*stage, TouchEvent::MOVE, 120, 130, 1);
    EXPECT_EQ(box->getPosition(), Vector2(10, 20));
    advanceTime(16);
    touch(*stage, TouchEvent::TOUCH_UP, 120, 130, 1);
}

TEST_F(Dragging, BarMovesItsWindow) {
    spActor bar(new Actor());
    bar->setSize(50, 10);
    bar->setPosition(0, 0);
    box->addChild(bar);
    drag.init(bar.get());
    // With init alone the actor is its own client. Naming the box as client makes a press on the
    // bar move the box, and the bar keeps its place inside it.
    drag.setDragClient(box.get());
    dragStage(Vector2(105, 105), Vector2(205, 155));
    EXPECT_EQ(box->getPosition(), Vector2(100, 50));
    EXPECT_EQ(bar->getPosition(), Vector2(0, 0));
}

TEST_F(Dragging, StartDraggingPutsTheGrabbedPointUnderThePointer) {
    PointerState pointer(1);
    pointer.setPosition(Vector2(300, 200));
    DragHandler other;
    other.startDragging(pointer, box.get(), Vector2(10, 5));
    // The pointer at stage (300, 200) is (200, 100) in the parent's space. Less the grabbed (10,
    // 5) that leaves (190, 95), set at once and without a touch event or an init call.
    EXPECT_EQ(box->getPosition(), Vector2(190, 95));
    EXPECT_TRUE(other.isPressed());
    advanceTime(16);
    touch(*stage, TouchEvent::MOVE, 320, 240);
    EXPECT_EQ(box->getPosition(), Vector2(210, 135));
    // Released anywhere: the stage has the release listener.
    advanceTime(16);
    touch(*stage, TouchEvent::TOUCH_UP, 900, 900);
    EXPECT_FALSE(other.isPressed());
    touch(*stage, TouchEvent::MOVE, 500, 500);
    EXPECT_EQ(box->getPosition(), Vector2(210, 135));
    other.destroy();
}

TEST(DragHandlerConversion, ConvertToAncestorCarriesThroughEachTransform) {
    spActor root(new Actor()), mid(new Actor()), leaf(new Actor());
    root->addChild(mid);
    mid->addChild(leaf);
    mid->setPosition(10, 20);
    mid->setScale(2);
    leaf->setPosition(1, 1);
    // A point takes scale and position at each level: (1, 0) becomes (2, 1) in mid, then doubled
    // and shifted (14, 22).
    const Vector2 point = DragHandler::convertToAncestor(leaf.get(), root.get(), Vector2(1, 0), false);
    EXPECT_EQ(point, Vector2(14, 22));
    // A direction skips the positions, so only mid's scale acts on it.
    const Vector2 direction = DragHandler::convertToAncestor(leaf.get(), root.get(), Vector2(1, 0), true);
    EXPECT_EQ(direction, Vector2(2, 0));
}

}  // namespace
