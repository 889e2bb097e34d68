// Mouse and finger events pushed through the engine's own update and turned
// into touch events on the actors of a stage: OVER, OUT, MOVE, TOUCH_DOWN,
// TOUCH_UP, CLICK and the wheel, with pointer indices, buttons, the input
// switches and the touch calibration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/platform/raw_pointer_state.h"
#include "engine/core/touch_calibration.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "engine_session.h"
#include "tests/support/display_required.h"

namespace engine::platform {
namespace {

using test::EngineSession;

// Drives the engine's input path from queued SDL events to listeners on actors and compares what
// arrives. The push helpers only queue events; update() then takes them in, refreshes the raw
// record and sends touch events to the stage set as the instance. Listeners added by record() copy
// each one into a vector of Touch values, which the tests check for order, pointer index, button
// and local position. The base fixture runs with the default switches, under which fingers reach
// no actor, and the derived one with touch on and mouse off.
struct Touch {
    int type;
    int index;
    int button;
    Vector2 position;

    // Positions are compared exactly. That suits the whole pixels of the mouse; finger positions
    // come from fractions and are checked with a tolerance instead.
    bool operator==(const Touch&) const = default;
};

// Lets a failed comparison print readable values. The type is written in hexadecimal, and the
// stream goes back to decimal before the index and button.
std::ostream& operator<<(std::ostream& out, const Touch& t) {
    return out << std::hex << t.type << std::dec << " #" << t.index << " b" << t.button << " (" << t.position.x
               << ", " << t.position.y << ")";
}

// The mouse has the last pointer index, beyond those given to fingers, so an index tells which
// device an event came from.
constexpr int kMouse = 18;
const int kPointerTypes[] = {TouchEvent::OVER,     TouchEvent::OUT,      TouchEvent::MOVE,     TouchEvent::TOUCH_DOWN,
                             TouchEvent::TOUCH_UP, TouchEvent::CLICK,    TouchEvent::WHEEL_UP, TouchEvent::WHEEL_DOWN};

// Records the pointer events that reach an actor as their target (not
// those bubbling through it), with the position in the actor's space.
void record(Actor& actor, std::vector<Touch>& into, bool onlyAsTarget = true) {
    for (int type : kPointerTypes)
        actor.addEventListener(type, EventCallback::fromFunction([&into, &actor, onlyAsTarget](Event* e) {
                                   // An event from a child also reaches its parent's listeners
                                   // while bubbling. This drops such events unless the caller
                                   // passed false for onlyAsTarget. The lambda holds references to
                                   // the actor and the vector, so both must outlive the last event
                                   // dispatched.
                                   if (onlyAsTarget && e->target.get() != &actor && e->phase == Event::kPhaseBubbling)
                                       return;
                                   // The cast relies on the list of types above: the listener is
                                   // added for touch event types alone.
                                   auto* t = static_cast<TouchEvent*>(e);
                                   into.push_back({t->type, t->index, t->mouseButton, t->localPosition});
                               }));
}

class TouchRoutingTest : public ::testing::Test {
protected:
    // The session is built here, before SetUp, so a derived fixture can choose other switches only
    // by passing options up.
    explicit TouchRoutingTest(const InitOptions& options = EngineSession::defaultOptions())
        : session(options) {}

    void SetUp() override {
        if (!session.ok())
            VEK_SKIP_WITHOUT_DISPLAY(session.error());
        stage = new Stage(true);
        stage->setSize(64.0f, 48.0f);
        Stage::setInstance(stage);
        button = new Actor;
        // The button covers 10 to 30 on both axes of a 64 x 48 stage. Its local positions are the
        // stage position minus 10, so (15, 12) becomes (5, 2).
        button->setPosition(10.0f, 10.0f);
        button->setSize(20.0f, 20.0f);
        stage->addChild(button);
        record(*button, onButton);
        // Flush what SDL queued by itself and what the pointers hold from earlier tests.
        update();
    }
    void TearDown() override {
        // The calibration is set through free functions, not through the fixture's objects, so it
        // is put back to full ranges and switched off for the tests that follow.
        setTouchCalibration(false, 0.0f, 1.0f, 0.0f, 1.0f);
        enableTouchCalibration(false);
    }

    EngineSession session;
    intrusive_ptr<Stage> stage;
    spActor button;
    std::vector<Touch> onButton;
};

TEST_F(TouchRoutingTest, MouseOverMoveAndOut) {
    test::pushMouseMotion(15, 12);
    update();
    // Entering gives OVER before MOVE, both at the same point. While the mouse is over it, the
    // actor stores the pointer's index, and 0 means none.
    EXPECT_EQ(onButton, (std::vector<Touch>{{TouchEvent::OVER, kMouse, 0, {5, 2}}, {TouchEvent::MOVE, kMouse, 0, {5, 2}}}));
    EXPECT_EQ(button->getOvered(), kMouse);

    onButton.clear();
    test::pushMouseMotion(50, 40);
    update();
    ASSERT_EQ(onButton.size(), 1u);
    // OUT carries the new mouse point in the button's space, (50 - 10, 40 - 10), which lies
    // outside its 20 x 20 area.
    EXPECT_EQ(onButton[0], (Touch{TouchEvent::OUT, kMouse, 0, {40, 30}}));
    EXPECT_EQ(button->getOvered(), 0);
}

TEST_F(TouchRoutingTest, PressAndReleaseOnTheActorClick) {
    // Both events wait in the queue for one update, which must keep their order. CLICK comes after
    // TOUCH_UP and takes the release point, not the press point.
    test::pushMouseButton(true, SDL_BUTTON_RIGHT, 12, 14);
    test::pushMouseButton(false, SDL_BUTTON_RIGHT, 13, 15);
    update();
    EXPECT_EQ(onButton, (std::vector<Touch>{{TouchEvent::TOUCH_DOWN, kMouse, 2, {2, 4}},
                                            {TouchEvent::TOUCH_UP, kMouse, 2, {3, 5}},
                                            {TouchEvent::CLICK, kMouse, 2, {3, 5}}}));
}

TEST_F(TouchRoutingTest, ReleaseElsewhereGivesNoClick) {
    test::pushMouseButton(true, SDL_BUTTON_LEFT, 12, 14);
    test::pushMouseButton(false, SDL_BUTTON_LEFT, 50, 40);
    update();
    ASSERT_EQ(onButton.size(), 2u);
    EXPECT_EQ(onButton[0].type, TouchEvent::TOUCH_DOWN);
    // The pressed actor still hears of a release outside its bounds, so it can drop its pressed
    // state; only the CLICK is withheld.
    EXPECT_EQ(onButton[1], (Touch{TouchEvent::TOUCH_UP, kMouse, 0, {40, 30}}));
    EXPECT_EQ(button->getPressed(), 0);
}

TEST_F(TouchRoutingTest, ExtraMouseButtonsActAsTheLeftOne) {
    test::pushMouseButton(true, SDL_BUTTON_X1, 12, 14);
    update();
    ASSERT_EQ(onButton.size(), 1u);
    EXPECT_EQ(onButton[0].button, 0);
    // The size is asserted first because the next line indexes the list by SDL's own button
    // number. The raw record keeps that number although the touch event reports button 0.
    ASSERT_GE(getRawPointerState().mouseButtons.size(), size_t(SDL_BUTTON_X1) + 1);
    EXPECT_TRUE(getRawPointerState().mouseButtons[SDL_BUTTON_X1]);
    test::pushMouseButton(false, SDL_BUTTON_X1, 12, 14);
    update();
}

TEST_F(TouchRoutingTest, WheelStepsAtTheMousePosition) {
    std::vector<Touch> onStage;
    record(*stage, onStage, false);
    // The wheel events are pushed without a position; they take the one this motion leaves behind.
    test::pushMouseMotion(50, 40);
    test::pushMouseWheel(1);
    test::pushMouseWheel(0);
    test::pushMouseWheel(-2);
    update();
    // The motion also produces pointer events on the stage. Only the wheel's remain, one for each
    // push: an amount of -2 still gives a single step.
    std::erase_if(onStage, [](const Touch& t) { return t.type != TouchEvent::WHEEL_UP && t.type != TouchEvent::WHEEL_DOWN; });
    ASSERT_EQ(onStage.size(), 3u);
    EXPECT_EQ(onStage[0], (Touch{TouchEvent::WHEEL_UP, kMouse, 0, {50, 40}}));
    EXPECT_EQ(onStage[1].type, TouchEvent::WHEEL_DOWN) << "no vertical amount scrolls down";
    EXPECT_EQ(onStage[2].type, TouchEvent::WHEEL_DOWN);
}

TEST_F(TouchRoutingTest, FingersAreIgnoredWhileTheTouchSwitchIsOff) {
    test::pushFinger(SDL_FINGERDOWN, 4, 0.25f, 0.4f);
    update();
    EXPECT_TRUE(onButton.empty());
    EXPECT_EQ(getRawPointerState().touches.size(), 1u) << "the raw record sees every finger";
    test::pushFinger(SDL_FINGERUP, 4, 0.25f, 0.4f);
    update();
    EXPECT_TRUE(getRawPointerState().touches.empty());
}

TEST_F(TouchRoutingTest, CalibratedMousePoint) {
    std::vector<Touch> onStage;
    record(*stage, onStage, false);
    // The first argument exchanges the axes and the others are the low and high ends of x and y.
    // An x range of 0 to 0.5 stretches half of the input over the full width.
    setTouchCalibration(true, 0.0f, 0.5f, 0.0f, 1.0f);
    enableTouchCalibration(true);
    // (24 / 64, 16 / 48) exchanged: (1/3 / 0.5 * 64, 0.375 * 48).
    test::pushMouseMotion(24, 16);
    update();
    ASSERT_FALSE(onStage.empty());
    EXPECT_NEAR(onStage.back().position.x, 64.0f * 2.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(onStage.back().position.y, 18.0f, 1e-3f);
    EXPECT_EQ(getRawPointerState().mouseX, 24) << "the raw record is not calibrated";
}

TEST_F(TouchRoutingTest, FullTouchMapStillTakesReleasesThroughTheUpdate) {
    // The touch switch is off here, so the fingers fill the raw record alone. Fifty is its limit,
    // and the releases must get through while it is full.
    for (int finger = 0; finger < 50; ++finger)
        test::pushFinger(SDL_FINGERDOWN, 100 + finger, 0.9f, 0.9f);
    update();
    ASSERT_EQ(getRawPointerState().touches.size(), 50u);
    for (int finger = 0; finger < 50; ++finger)
        test::pushFinger(SDL_FINGERUP, 100 + finger, 0.9f, 0.9f);
    update();
    EXPECT_TRUE(getRawPointerState().touches.empty());
}

class TouchApiRoutingTest : public TouchRoutingTest {
protected:
    // Static because it runs before the base class is constructed.
    static InitOptions touchOptions() {
        InitOptions options = EngineSession::defaultOptions();
        options.useTouchAPI = 1;
        options.useMouseAPI = 0;
        return options;
    }
    TouchApiRoutingTest() : TouchRoutingTest(touchOptions()) {}
};

TEST_F(TouchApiRoutingTest, FingersGetStablePointerIndices) {
    // 64 x 48 window: (0.25, 0.4) is (16, 19.2), on the button; (0.75, 0.9) is off it.
    test::pushFinger(SDL_FINGERDOWN, 7, 0.25f, 0.4f, 0.5f);
    test::pushFinger(SDL_FINGERDOWN, 9, 0.75f, 0.9f);
    test::pushFinger(SDL_FINGERMOTION, 7, 0.3125f, 0.4f);
    test::pushFinger(SDL_FINGERUP, 7, 0.3125f, 0.4f);
    update();
    // Finger 7 goes from x = 16 to 0.3125 * 64 = 20, hence local 6 and then 10. The list is
    // complete: a finger brings no OVER, and finger 9, off the button, adds nothing.
    const std::vector<Touch> expected = {
        {TouchEvent::TOUCH_DOWN, 1, 0, {6, 9.2f}},
        {TouchEvent::MOVE, 1, 0, {10, 9.2f}},
        {TouchEvent::TOUCH_UP, 1, 0, {10, 9.2f}},
        {TouchEvent::CLICK, 1, 0, {10, 9.2f}},
    };
    ASSERT_EQ(onButton.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(onButton[i].type, expected[i].type) << i;
        EXPECT_EQ(onButton[i].index, expected[i].index) << i;
        EXPECT_NEAR(onButton[i].position.x, expected[i].position.x, 1e-3f) << i;
        EXPECT_NEAR(onButton[i].position.y, expected[i].position.y, 1e-3f) << i;
    }

    // Finger 9 still owns pointer 2; pointer 1 is free again for a new finger.
    onButton.clear();
    test::pushFinger(SDL_FINGERDOWN, 11, 0.25f, 0.4f);
    update();
    ASSERT_EQ(onButton.size(), 1u);
    EXPECT_EQ(onButton[0].index, 1);
    // Lifts both fingers so that neither keeps its pointer after the test.
    test::pushFinger(SDL_FINGERUP, 11, 0.25f, 0.4f);
    test::pushFinger(SDL_FINGERUP, 9, 0.75f, 0.9f);
    update();
}

TEST_F(TouchApiRoutingTest, MouseIsIgnoredWhileTheMouseSwitchIsOffButTheWheelIsNot) {
    std::vector<Touch> onStage;
    record(*stage, onStage, false);
    test::pushMouseButton(true, SDL_BUTTON_LEFT, 12, 14);
    test::pushMouseButton(false, SDL_BUTTON_LEFT, 12, 14);
    test::pushMouseWheel(1);
    update();
    EXPECT_TRUE(onButton.empty());
    // A single event on the stage shows that the mouse press and release reached no actor at all,
    // not merely that they missed the button.
    ASSERT_EQ(onStage.size(), 1u);
    EXPECT_EQ(onStage[0].type, TouchEvent::WHEEL_UP);
}

}  // namespace
}  // namespace engine::platform
