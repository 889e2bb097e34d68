// Pointer events handed to a stage: hit testing, targets, bubbling with
// local positions, and the OVER/OUT/CLICK state machine per pointer.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/actor.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"

using namespace engine;

namespace {

// watch() registers one listener for each entry, so a type without an entry here would never
// appear in a trace.
const std::map<int, std::string> kNames = {
    {TouchEvent::CLICK, "CLICK"},     {TouchEvent::OVER, "OVER"},         {TouchEvent::OUT, "OUT"},
    {TouchEvent::MOVE, "MOVE"},       {TouchEvent::TOUCH_DOWN, "DOWN"},   {TouchEvent::TOUCH_UP, "UP"},
    {TouchEvent::WHEEL_UP, "WHEEL"},
};

// A copy of the event's fields taken inside the callback. The same event object changes phase and
// local position while it bubbles, so keeping a pointer to it would lose what each actor saw.
struct Seen {
    std::string actor;
    std::string type;
    int phase;
    bool bubbles;
    Vector2 local;
    Vector2 position;
    int index;
};

// One stage with actors that log every pointer event they see.
class TouchFixture : public ::testing::Test {
protected:
    void SetUp() override { stage = new Stage(false); }

    spActor add(Actor* parent, const std::string& name, float x, float y, float w, float h) {
        spActor a(new Actor());
        a->setName(name);
        a->setPosition(x, y);
        a->setSize(w, h);
        parent->addChild(a);
        // Logging starts before a test can add its own listeners, so an actor's event is recorded
        // even if a later listener of the test stops it.
        watch(a.get());
        return a;
    }

    void watch(Actor* a) {
        for (const auto& [id, name] : kNames) {
            // A plain local copy, because a lambda cannot capture a structured binding before
            // C++20.
            std::string typeName = name;
            a->addEventListener(id, EventCallback::fromFunction([this, a, typeName](Event* e) {
                                    // The cast holds only for real TouchEvent objects. A plain
                                    // Event carrying one of these ids must not get here, which a
                                    // test further down checks.
                                    auto* t = static_cast<TouchEvent*>(e);
                                    seen.push_back({a->getName(), typeName, e->phase, e->bubbles, t->localPosition,
                                                    t->position, t->index});
                                }));
        }
    }

    // Hands the stage an event at a stage position, with no input system in between. The index
    // names the pointer, and the default of 1 is the value the pressed and overed checks expect.
    void send(int type, float x, float y, int index = 1) {
        TouchEvent e(type, true, Vector2(x, y));
        e.index = static_cast<uint8_t>(index);
        stage->handleEvent(&e);
    }

    // "actor:TYPE" for each event, stage excluded unless asked.
    std::string trace(bool withStage = false) const {
        std::string out;
        for (const Seen& s : seen) {
            if (!withStage && s.actor == "Stage")
                continue;
            if (!out.empty())
                out += ' ';
            out += s.actor + ":" + s.type;
        }
        return out;
    }

    spStage stage;
    std::vector<Seen> seen;
};

}  // namespace

TEST_F(TouchFixture, TopmostChildIsTheTargetAndTheEventBubblesWithLocalPositions) {
    spActor panel = add(stage.get(), "panel", 100, 100, 200, 200);
    panel->setScale(2);
    add(panel.get(), "under", 0, 0, 50, 50);
    add(panel.get(), "over", 10, 10, 50, 50);
    send(TouchEvent::TOUCH_DOWN, 140, 140);  // panel space (20, 20)

    ASSERT_GE(seen.size(), 2u);
    // Both children contain the point; "over" was added later and lies on top, so "under" sees
    // nothing, not even while the event bubbles.
    EXPECT_EQ(seen[0].actor, "over");
    EXPECT_EQ(seen[0].phase, Event::kPhaseTarget);
    // The stage point 140 is (140 - 100) / 2 = 20 in the scaled panel, and 20 - 10 = 10 in the
    // child.
    EXPECT_EQ(seen[0].local, Vector2(10, 10));
    EXPECT_EQ(seen[0].position, Vector2(10, 10));
    EXPECT_EQ(seen[1].actor, "panel");
    EXPECT_EQ(seen[1].phase, Event::kPhaseBubbling);
    EXPECT_EQ(seen[1].local, Vector2(20, 20));
    // While bubbling, localPosition is converted for the actor being visited, but position stays
    // in the target's space: (20, 20) against (10, 10) here.
    EXPECT_EQ(seen[1].position, Vector2(10, 10));
    EXPECT_EQ(trace(), "over:DOWN panel:DOWN");
}

TEST_F(TouchFixture, HitTestIsHalfOpenAndHonoursTheExtendedArea) {
    spActor a = add(stage.get(), "a", 10, 10, 20, 20);
    // The actor covers 10 up to but not including 30 on both axes, so its left and top edges hit
    // and its right and bottom edges miss.
    struct Case {
        Vector2 point;
        bool hit;
    } cases[] = {{{10, 10}, true}, {{29.9f, 29.9f}, true}, {{30, 15}, false}, {{15, 30}, false}, {{9.9f, 15}, false}};
    for (const Case& c : cases) {
        seen.clear();
        send(TouchEvent::WHEEL_UP, c.point.x, c.point.y);
        EXPECT_EQ(trace() == "a:WHEEL", c.hit) << c.point.x << "," << c.point.y;
    }
    // The area grows by 3 on both sides and stays half-open: local -3 is inside, while 20 + 3 = 23
    // is outside.
    a->setExtendedClickArea(3);
    EXPECT_TRUE(a->isOn(Vector2(-3, -3)));
    EXPECT_TRUE(a->isOn(Vector2(22.9f, 22.9f)));
    EXPECT_FALSE(a->isOn(Vector2(23, 0)));
}

TEST_F(TouchFixture, InvisibleTransparentOrUntouchableActorsLetEventsThrough) {
    spActor back = add(stage.get(), "back", 0, 0, 100, 100);
    spActor front = add(stage.get(), "front", 0, 0, 100, 100);
    spActor child = add(front.get(), "child", 0, 0, 10, 10);
    // In the last case front cannot be a target itself, but its child is hit at (5, 5) and the
    // event bubbles on through front, so front still logs it.
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* expected;
    } cases[] = {
        {"alpha 0", [&] { front->setAlpha(0); }, "back:WHEEL"},
        {"invisible", [&] { front->setVisible(false); }, "back:WHEEL"},
        {"untouchable, children off", [&] { front->setTouchEnabled(false, false); }, "back:WHEEL"},
        {"untouchable itself", [&] { front->setTouchEnabled(false); }, "child:WHEEL front:WHEEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores front before the next change. Without this the alpha of 0 from the first case
        // would hide it in the later ones too.
        front->setAlpha(255);
        front->setVisible(true);
        front->setTouchEnabled(true, true);
        c.change();
        seen.clear();
        send(TouchEvent::WHEEL_UP, 5, 5);
        EXPECT_EQ(trace(), c.expected);
    }
}

TEST_F(TouchFixture, PressAndReleaseOnTheSameActorGiveDownUpAndANonBubblingClick) {
    spActor parent = add(stage.get(), "parent", 0, 0, 100, 100);
    spActor button = add(parent.get(), "button", 10, 10, 20, 20);
    send(TouchEvent::TOUCH_DOWN, 15, 15);
    // getPressed and getOvered give the index of the pointer that holds the actor, with 0 for
    // none, not a plain flag.
    EXPECT_EQ(button->getPressed(), 1);
    EXPECT_EQ(button->getOvered(), 1);
    send(TouchEvent::TOUCH_UP, 16, 16);
    // The clicks follow after the UP has finished bubbling. The DOWN reached both actors, so the
    // parent gets a click of its own, ahead of the button's, and not the button's click passing
    // through.
    EXPECT_EQ(trace(), "button:DOWN parent:DOWN button:UP parent:UP parent:CLICK button:CLICK");
    for (const Seen& s : seen) {
        if (s.type == "CLICK") {
            EXPECT_FALSE(s.bubbles);
        }
    }
    EXPECT_EQ(button->getPressed(), 0);
    // Releasing ends the press but not the over state, since the pointer is still on the button.
    EXPECT_EQ(button->getOvered(), 1);
}

TEST_F(TouchFixture, ReleaseElsewhereGivesOneNonBubblingUpAndNoClick) {
    spActor button = add(stage.get(), "button", 10, 10, 20, 20);
    add(stage.get(), "other", 100, 100, 20, 20);
    send(TouchEvent::TOUCH_DOWN, 15, 15);
    seen.clear();
    send(TouchEvent::TOUCH_UP, 105, 105);
    // "other" gets the UP as the actor under the pointer. The button gets a separate one because
    // it held the press, which tells it that the press is over.
    EXPECT_EQ(trace(), "other:UP button:UP");
    ASSERT_EQ(seen.size() >= 2, true);
    // The trace check above does not stop the test, so the button's entry is looked for in either
    // of the last two places.
    const Seen& copy = seen.back().actor == "button" ? seen.back() : seen[seen.size() - 2];
    EXPECT_FALSE(copy.bubbles);
    // The position is converted into the button's space even though the pointer is outside it: 105
    // - 10 = 95, beyond its size of 20.
    EXPECT_EQ(copy.local, Vector2(95, 95));
    EXPECT_EQ(button->getPressed(), 0);
}

TEST_F(TouchFixture, MoveGivesOverOnceAndOutWhenThePointerLeaves) {
    spActor a = add(stage.get(), "a", 0, 0, 50, 50);
    add(a.get(), "inner", 10, 10, 10, 10);
    send(TouchEvent::MOVE, 5, 5);
    send(TouchEvent::MOVE, 6, 6);
    // The child is the target now and gets its OVER first. The MOVE then bubbles to a, which is
    // already over and gets no second OVER.
    send(TouchEvent::MOVE, 15, 15);  // into the child: still over a
    // OVER comes from the state machine, before the actor's own listeners.
    EXPECT_EQ(trace(), "a:OVER a:MOVE a:MOVE inner:OVER inner:MOVE a:MOVE");
    seen.clear();
    send(TouchEvent::MOVE, 200, 200);
    // The stage's move listeners run in the order the actors became over.
    EXPECT_EQ(trace(), "a:OUT inner:OUT");
    EXPECT_EQ(a->getOvered(), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].bubbles);
    EXPECT_EQ(seen[0].local, Vector2(200, 200));
    // inner sits at (10, 10) inside a, so the stage point 200 is 190 for it.
    EXPECT_EQ(seen[1].local, Vector2(190, 190));
}

TEST_F(TouchFixture, TouchDownWithoutMoveMakesOverWithoutAnOverEvent) {
    spActor a = add(stage.get(), "a", 0, 0, 50, 50);
    send(TouchEvent::TOUCH_DOWN, 5, 5, 3);
    // The press also records pointer 3 as being over the actor, but sends no OVER for it.
    EXPECT_EQ(a->getOvered(), 3);
    EXPECT_EQ(a->getPressed(), 3);
    send(TouchEvent::TOUCH_UP, 5, 5, 3);
    send(TouchEvent::MOVE, 100, 100, 3);
    // The OUT has no OVER before it: the press had set the over state silently, and leaving the
    // actor still reports the end of that state.
    EXPECT_EQ(trace(), "a:DOWN a:UP a:CLICK a:OUT");
}

TEST_F(TouchFixture, EachActorFollowsOnePointerForPressAndOver) {
    spActor a = add(stage.get(), "a", 0, 0, 50, 50);
    send(TouchEvent::TOUCH_DOWN, 5, 5, 1);
    send(TouchEvent::TOUCH_DOWN, 6, 6, 2);
    // The second pointer's press does not replace the first one while that is still down.
    EXPECT_EQ(a->getPressed(), 1);
    send(TouchEvent::TOUCH_UP, 6, 6, 2);
    // Pointer 2 goes up on the actor, but the press belongs to pointer 1, so this release must not
    // count as a click.
    EXPECT_EQ(trace().find("CLICK"), std::string::npos);
    seen.clear();
    send(TouchEvent::TOUCH_UP, 100, 100, 1);
    // Pointer 1 goes up outside the actor: it is told of the release with an UP of its own and
    // gets no click.
    EXPECT_EQ(trace(), "a:UP");
    EXPECT_EQ(seen.back().index, 1);
}

TEST_F(TouchFixture, StopPropagationEndsBubblingButNotTheClick) {
    spActor parent = add(stage.get(), "parent", 0, 0, 100, 100);
    spActor a = add(parent.get(), "a", 0, 0, 50, 50);
    a->addEventListener(TouchEvent::TOUCH_UP, EventCallback::fromFunction([](Event* e) { e->stopPropagation(); }));
    send(TouchEvent::TOUCH_DOWN, 5, 5);
    seen.clear();
    send(TouchEvent::TOUCH_UP, 5, 5);
    // The parent saw the DOWN but gets neither UP nor CLICK, because the release never bubbles up
    // to it. The actor whose listener stopped the event is still clicked.
    EXPECT_EQ(trace(), "a:UP a:CLICK");
}

TEST_F(TouchFixture, DetachingAPressedActorDropsItsStateAndStageListeners) {
    spActor parent = add(stage.get(), "parent", 0, 0, 100, 100);
    spActor a = add(parent.get(), "a", 0, 0, 50, 50);
    send(TouchEvent::TOUCH_DOWN, 5, 5);
    // While an actor is pressed, it has listeners on the stage, which can be looked up by the
    // actor's pointer. They have to go when the actor leaves, or the stage would keep calling it.
    EXPECT_TRUE(stage->hasEventListeners(a.get()));
    // Detaching the parent takes the pressed child out of the stage with it, so the state of both
    // has to be cleared and not just that of the actor being detached.
    parent->detachFromParent();
    EXPECT_EQ(a->getPressed(), 0);
    EXPECT_EQ(a->getOvered(), 0);
    EXPECT_EQ(parent->getPressed(), 0);
    EXPECT_FALSE(stage->hasEventListeners(a.get()));
    EXPECT_FALSE(stage->hasEventListeners(parent.get()));
    seen.clear();
    send(TouchEvent::TOUCH_UP, 5, 5);
    EXPECT_EQ(trace(), "");
}

TEST_F(TouchFixture, UnclaimedPointerEventsEndAtTheStage) {
    // SetUp does not watch the stage, so a test that wants to see its events asks for it here.
    watch(stage.get());
    send(TouchEvent::TOUCH_DOWN, -50, -70);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].actor, "Stage");
    // With no child under the point the stage becomes the target itself, even at negative
    // coordinates.
    EXPECT_EQ(seen[0].phase, Event::kPhaseTarget);
    EXPECT_EQ(seen[0].position, Vector2(-50, -70));
}

namespace {
// Records which actors the routing visits.
class VisitActor : public Actor {
public:
    // The log is not owned. The vector must outlive the last event that the actor handles.
    explicit VisitActor(std::vector<std::string>* log) : _log(log) {}
    void handleEvent(Event* event) override {
        // The name is logged before the base class passes the event on, so a parent stands ahead
        // of its children in the log.
        _log->push_back(getName());
        Actor::handleEvent(event);
    }

private:
    std::vector<std::string>* _log;
};
}  // namespace

TEST_F(TouchFixture, NonPointerEventsVisitEveryChildLastToFirstWithoutHitTests) {
    std::vector<std::string> visits;
    spActor a(new VisitActor(&visits));
    a->setName("a");
    // An alpha of 0 takes the actor out of hit testing, which makes the two kinds of routing below
    // give different visits.
    a->setAlpha(0);
    spActor b(new VisitActor(&visits));
    b->setName("b");
    spActor c(new VisitActor(&visits));
    c->setName("c");
    stage->addChild(a);
    a->addChild(b);
    a->addChild(c);
    Event e(0x1234);
    stage->handleEvent(&e);
    EXPECT_EQ(visits, (std::vector<std::string>{"a", "c", "b"}));
    // Nobody claimed the event, so it is left in the capturing phase without a target.
    EXPECT_EQ(e.phase, Event::kPhaseCapturing);
    EXPECT_EQ(e.target.get(), nullptr);

    visits.clear();
    send(TouchEvent::MOVE, 1, 1);
    // A pointer event still asks a, but its alpha of 0 ends the search there and the children are
    // not visited.
    EXPECT_EQ(visits, (std::vector<std::string>{"a"}));
}

TEST_F(TouchFixture, APlainEventWithAPointerIdIsNotTreatedAsATouchEvent) {
    add(stage.get(), "a", 0, 0, 10, 10);
    // The id lies in the pointer range but the object is a plain Event. Routing it by id alone
    // would read a position and an index that it does not have.
    Event fake(TouchEvent::TOUCH_DOWN, true);
    stage->handleEvent(&fake);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(stage->getPressed(), 0);
}

// Index 0 means "no pointer" in the pressed and overed states, so it cannot be stored as a holder.
// The events are still delivered, but without an OVER and without stage listeners.
TEST_F(TouchFixture, PointerIndexZeroChangesNoState) {
    spActor a = add(stage.get(), "a", 0, 0, 10, 10);
    send(TouchEvent::MOVE, 5, 5, 0);
    send(TouchEvent::TOUCH_DOWN, 5, 5, 0);
    EXPECT_EQ(a->getOvered(), 0);
    EXPECT_EQ(a->getPressed(), 0);
    EXPECT_FALSE(stage->hasEventListeners(a.get()));
    EXPECT_EQ(trace(), "a:MOVE a:DOWN");
}

TEST(TouchEventRecord, DefaultsAndPointerRange) {
    TouchEvent e;
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(e.phase, Event::kPhaseTarget);
    EXPECT_TRUE(e.bubbles);
    EXPECT_EQ(e.pressure, 1.0f);
    EXPECT_EQ(e.mouseButton, 0);
    EXPECT_EQ(e.index, 1);
    // The pointer ids run from 0x4F540B to 0x4F5412 with both ends included; the checks probe each
    // end and its outer neighbour.
    EXPECT_FALSE(TouchEvent::isTouchEvent(0x4F540A));
    EXPECT_TRUE(TouchEvent::isTouchEvent(0x4F540B));
    EXPECT_TRUE(TouchEvent::isTouchEvent(0x4F5412));
    EXPECT_FALSE(TouchEvent::isTouchEvent(0x4F5413));
}
