// Buttons through the stage's pointer input: the frame column follows the
// state, the press holds until its own pointer is released anywhere, and a
// click from a child reaches the button's listeners as the button's own.
#include <gtest/gtest.h>

#include "actors_test_support.h"
#include "engine/scene/actor_creator.h"
#include "engine/scene/actors/button.h"

namespace {

using namespace engine;
using actors_test::makeAnim;
using actors_test::touch;

// Sends touches to a 200 x 200 stage and reads the button's state, pointers and frame cell after
// each. The button sits at (10, 10) and takes its 40 x 20 size from the frame, so (20, 20) hits it
// and (150, 150) misses. While pressed it listens on the stage for the release, and the tests
// check that this listener goes away with the press. A pointer index of 0 stands for no pointer,
// so the touches that matter use indices from 1 up.
class ButtonInput : public ::testing::Test {
protected:
    void SetUp() override {
        stage = new Stage(false);
        stage->setSize(200, 200);
        button = new Button();
        button->setResAnim(anim.get());
        button->setPosition(10, 10);
        stage->addChild(button);
    }

    // Replaces the fixture's 3 x 2 animation and shows the new one on the same button, so one test
    // can go through several column counts.
    void attachAnim(int columns, int rows = 1) {
        anim = makeAnim(nullptr, columns, rows, 40, 20);
        button->setResAnim(anim.get());
    }

    int column() const { return button->getAnimFrame().getColumn(); }

    intrusive_ptr<ResAnim> anim = makeAnim(nullptr, 3, 2, 40, 20);
    spStage stage;
    spButton button;
};

TEST_F(ButtonInput, ColumnFollowsStateWhenTheAnimationHasIt) {
    struct Case {
        int columns;
        int normal, over, pressed;
    };
    // A state whose column is missing falls back to column 0: with two columns pressed shows 0,
    // while over still has its column 1.
    for (const Case& c : {Case{3, 0, 1, 2}, Case{2, 0, 1, 0}, Case{1, 0, 0, 0}}) {
        attachAnim(c.columns);
        button->setState(Button::kStateNormal);
        EXPECT_EQ(column(), c.normal) << c.columns;
        button->setState(Button::kStateOver);
        EXPECT_EQ(column(), c.over) << c.columns;
        button->setState(Button::kStatePressed);
        EXPECT_EQ(column(), c.pressed) << c.columns;
    }
    EXPECT_EQ(button->getSize(), Vector2(40, 20));
}

TEST_F(ButtonInput, OverPressAndReleaseChangeTheState) {
    touch(*stage, TouchEvent::MOVE, 20, 20);
    EXPECT_EQ(button->getState(), Button::kStateOver);
    touch(*stage, TouchEvent::TOUCH_DOWN, 20, 20);
    EXPECT_EQ(button->getState(), Button::kStatePressed);
    EXPECT_EQ(column(), 2);
    // Released over the button: normal, not over.
    touch(*stage, TouchEvent::TOUCH_UP, 20, 20);
    EXPECT_EQ(button->getState(), Button::kStateNormal);
    EXPECT_EQ(button->getPressedPointer(), 0);
    // The release cleared the press but left the pointer over the button. Moving off it is what
    // clears the over pointer.
    touch(*stage, TouchEvent::MOVE, 150, 150);
    EXPECT_EQ(button->getOverPointer(), 0);
}

TEST_F(ButtonInput, PressMovedOutStaysPressedUntilTheReleaseOutside) {
    touch(*stage, TouchEvent::TOUCH_DOWN, 20, 20);
    touch(*stage, TouchEvent::MOVE, 150, 150);
    EXPECT_EQ(button->getState(), Button::kStatePressed);
    touch(*stage, TouchEvent::TOUCH_UP, 150, 150);
    EXPECT_EQ(button->getState(), Button::kStateNormal);
    // The button is the key its stage listener was added under. One left behind would keep
    // reacting to releases after the press has ended.
    EXPECT_FALSE(stage->hasEventListeners(button.get()));
}

TEST_F(ButtonInput, OnlyThePressingPointerReleases) {
    touch(*stage, TouchEvent::TOUCH_DOWN, 20, 20, 1);
    // Both pointers land inside the button. The second press does not take over, so releasing
    // pointer 2 changes nothing and pointer 1 still owns the press.
    touch(*stage, TouchEvent::TOUCH_DOWN, 25, 20, 2);
    EXPECT_EQ(button->getPressedPointer(), 1);
    touch(*stage, TouchEvent::TOUCH_UP, 25, 20, 2);
    EXPECT_EQ(button->getState(), Button::kStatePressed);
    touch(*stage, TouchEvent::TOUCH_UP, 20, 20, 1);
    EXPECT_EQ(button->getState(), Button::kStateNormal);
}

TEST_F(ButtonInput, SetRowShowsTheRowAtOnce) {
    touch(*stage, TouchEvent::MOVE, 20, 20);
    button->setRow(1);
    EXPECT_EQ(button->getAnimFrame().getRow(), 1);
    // The column of the over state is kept: setRow changes the row alone, without waiting for the
    // next state change.
    EXPECT_EQ(column(), 1);
}

TEST_F(ButtonInput, LeavingTheStageWhilePressedReleasesTheButton) {
    touch(*stage, TouchEvent::TOUCH_DOWN, 20, 20);
    // The fixture's own reference keeps the button alive once its parent lets go. No release will
    // reach it off the stage, so detaching has to end the press and drop the stage listener
    // itself.
    button->detachFromParent();
    EXPECT_EQ(button->getState(), Button::kStateNormal);
    EXPECT_EQ(button->getPressedPointer(), 0);
    EXPECT_FALSE(stage->hasEventListeners(button.get()));
    // Back on the stage it presses again.
    stage->addChild(button);
    touch(*stage, TouchEvent::TOUCH_DOWN, 20, 20);
    EXPECT_EQ(button->getState(), Button::kStatePressed);
}

TEST_F(ButtonInput, ClickOnAChildArrivesAsTheButtons) {
    spActor child(new Actor());
    // The child lies at the button's origin and covers stage points 10 to 20, so a touch at (12,
    // 12) lands on it rather than on the bare button.
    child->setSize(10, 10);
    button->addChild(child);
    std::vector<EventDispatcher*> targets;
    button->addEventListener(TouchEvent::CLICK, EventCallback::fromFunction([&](Event* e) {
                                 targets.push_back(e->target.get());
                                 EXPECT_EQ(e->phase, Event::kPhaseTarget);
                             }));
    touch(*stage, TouchEvent::TOUCH_DOWN, 12, 12);
    touch(*stage, TouchEvent::TOUCH_UP, 12, 12);
    // Exactly one call is expected: the child's click must not reach the listener a second time as
    // it bubbles.
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], button.get());
}

TEST_F(ButtonInput, ReadBackFromXmlAsASprite) {
    pugi::xml_document doc;
    serializeActor(button.get(), doc);
    // A button is written under the name Sprite, so reading it back gives a plain sprite and the
    // button's behaviour is lost.
    EXPECT_STREQ(doc.first_child().name(), "Sprite");
    spActor back = deserializeActor(doc.first_child(), nullptr);
    ASSERT_TRUE(back);
    EXPECT_EQ(dynamic_cast<Button*>(back.get()), nullptr);
    EXPECT_NE(dynamic_cast<Sprite*>(back.get()), nullptr);
}

TEST_F(ButtonInput, CloneKeepsLookButNotThePress) {
    touch(*stage, TouchEvent::TOUCH_DOWN, 20, 20);
    button->setRow(1);
    spActor copy = button->clone();
    auto* twin = dynamic_cast<Button*>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->getState(), Button::kStatePressed);
    EXPECT_EQ(twin->getRow(), 1);
    // The state is copied as part of the look, but the pointer is not: the clone has no press of
    // its own to wait for, and the release below belongs to the source.
    EXPECT_EQ(twin->getPressedPointer(), 0);
    touch(*stage, TouchEvent::TOUCH_UP, 20, 20);
}

}  // namespace
