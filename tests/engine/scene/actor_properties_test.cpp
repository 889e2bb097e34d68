// Actor defaults, setters with their comparisons, flags and change events.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/actor.h"
#include "engine/scene/event.h"

using namespace engine;

namespace {

// Counts the change events of every kind, with all kinds enabled.
struct ChangeLog {
    std::map<int, int> counts;
    explicit ChangeLog(Actor* actor) {
        // A new actor has every change event switched off (its mask is 0), so without this call
        // the listeners added below would stay silent and all counts would read zero.
        actor->enableChangeEvents(0xFF);
        for (int id : {Actor::CHANGE_POSITION, Actor::CHANGE_SIZE, Actor::CHANGE_SCALE, Actor::CHANGE_ROTATION,
                       Actor::CHANGE_PARENT, Actor::CHANGE_ANCHOR, Actor::CHANGE_PRIORITY, Actor::CHANGE_ALPHA}) {
            actor->addEventListener(id, EventCallback::fromFunction([this](Event* e) {
                                        EXPECT_FALSE(e->bubbles);
                                        EXPECT_EQ(e->phase, Event::kPhaseTarget);
                                        // The map creates a missing entry as 0, so the first event
                                        // of a kind makes it 1.
                                        ++counts[e->type];
                                    }));
        }
    }
    // Sum over all kinds. A test that finds total() equal to the count of one kind has shown that
    // no other kind fired. Looking up a kind that never fired adds a zero entry, which leaves the
    // sum as it was.
    int total() const {
        int n = 0;
        for (auto& [k, v] : counts)
            n += v;
        return n;
    }
};

class SizeHookActor : public Actor {
public:
    std::vector<Vector2> sizes;

protected:
    // Keeps every size the hook receives, in call order, so a test can compare the hook's calls
    // with the events dispatched.
    void sizeChanged(const Vector2& size) override { sizes.push_back(size); }
};

}  // namespace

TEST(ActorProperties, NewActorHasTheDocumentedDefaults) {
    spActor a(new Actor());
    // 0x014E has bits 1, 2, 3, 6 and 8 set. The switch test further down clears 0x0006 through
    // visibility and touch and adds 0x0080 for culling, so a new actor starts visible, touchable
    // and not culled.
    EXPECT_EQ(a->getFlags(), 0x014E);
    EXPECT_EQ(a->getAlpha(), 255);
    EXPECT_EQ(a->getScale(), Vector2(1, 1));
    EXPECT_EQ(a->getPosition(), Vector2(0, 0));
    EXPECT_EQ(a->getSize(), Vector2(0, 0));
    EXPECT_EQ(a->getAnchor(), Vector2(0, 0));
    EXPECT_EQ(a->getRotation(), 0.0f);
    EXPECT_EQ(a->getPriority(), 0);
    EXPECT_EQ(a->getPressed(), 0);
    EXPECT_EQ(a->getOvered(), 0);
    EXPECT_EQ(a->getExtendedClickArea(), 0);
    EXPECT_EQ(a->getChangeMask(), 0);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getStage(), nullptr);
    EXPECT_EQ(a->getNumChildren(), 0);
    EXPECT_GT(a->getObjectID(), 0);
}

// One row of the setter table. The value a setter passes must differ from the default of a new
// actor, or the first call would count as unchanged: a row with setScaleX(1) would dispatch
// nothing and fail.
struct SetterCase {
    const char* name;
    std::function<void(Actor&)> set;
    int eventType;
};

TEST(ActorProperties, EachSetterDispatchesItsOwnEventOnceAndNotForAnUnchangedValue) {
    // The relative setAnchor has no row here because it dispatches even for an unchanged value,
    // which a separate test covers.
    const SetterCase cases[] = {
        {"setX", [](Actor& a) { a.setX(5); }, Actor::CHANGE_POSITION},
        {"setY", [](Actor& a) { a.setY(5); }, Actor::CHANGE_POSITION},
        {"setPosition", [](Actor& a) { a.setPosition(1, 2); }, Actor::CHANGE_POSITION},
        {"setScaleX", [](Actor& a) { a.setScaleX(2); }, Actor::CHANGE_SCALE},
        {"setScale", [](Actor& a) { a.setScale(3, 4); }, Actor::CHANGE_SCALE},
        {"setRotation", [](Actor& a) { a.setRotation(0.5f); }, Actor::CHANGE_ROTATION},
        {"setRotationDegrees", [](Actor& a) { a.setRotationDegrees(90); }, Actor::CHANGE_ROTATION},
        {"setSize", [](Actor& a) { a.setSize(10, 20); }, Actor::CHANGE_SIZE},
        {"setWidth", [](Actor& a) { a.setWidth(7); }, Actor::CHANGE_SIZE},
        {"setHeight", [](Actor& a) { a.setHeight(7); }, Actor::CHANGE_SIZE},
        {"setAnchorInPixels", [](Actor& a) { a.setAnchorInPixels(3, 3); }, Actor::CHANGE_ANCHOR},
        {"setAlpha", [](Actor& a) { a.setAlpha(10); }, Actor::CHANGE_ALPHA},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh actor per row puts each setter up against defaults, not values left by the row
        // before.
        spActor a(new Actor());
        ChangeLog log(a.get());
        c.set(*a);
        // The same value again must be recognised as unchanged, so the count below stays at 1.
        c.set(*a);
        EXPECT_EQ(log.counts[c.eventType], 1);
        // Catches side events, such as a size change that also reports a position.
        EXPECT_EQ(log.total(), 1);
    }
}

TEST(ActorProperties, ChangeEventsNeedTheirMaskBit) {
    spActor a(new Actor());
    int events = 0;
    a->addEventListener(Actor::CHANGE_POSITION, EventCallback::fromFunction([&](Event*) { ++events; }));
    a->setX(1);
    // Enabling the size bit must not let position events through, so the next move is still
    // silent.
    a->enableChangeEvents(Actor::kChangeSize);
    a->setX(2);
    EXPECT_EQ(events, 0);
    a->enableChangeEvents(Actor::kChangePosition);
    // Only the position bit of this pair is on, yet the answer is true: one enabled bit out of
    // those asked for is enough.
    EXPECT_TRUE(a->isChangeEventEnabled(Actor::kChangePosition | Actor::kChangeAlpha));
    a->setX(3);
    a->disableChangeEvents(Actor::kChangePosition);
    a->setX(4);
    // Of the four moves only setX(3) fell between enabling and disabling the position bit.
    EXPECT_EQ(events, 1);
}

TEST(ActorProperties, NaNAlwaysCountsAsAChange) {
    spActor a(new Actor());
    ChangeLog log(a.get());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    a->setX(nan);
    // NaN compares unequal even to itself, so the check against the stored value sees a change
    // each time and this repeated call dispatches again.
    a->setX(nan);
    EXPECT_EQ(log.counts[Actor::CHANGE_POSITION], 2);
}

TEST(ActorProperties, SetAnchorAlwaysDispatchesAndSwitchesToRelative) {
    spActor a(new Actor());
    ChangeLog log(a.get());
    a->setAnchorInPixels(4, 4);
    EXPECT_TRUE(a->getIsAnchorInPixels());
    a->setAnchor(0, 0);
    a->setAnchor(0, 0);
    EXPECT_FALSE(a->getIsAnchorInPixels());
    // One event from the pixel setter and one from each setAnchor(0, 0), although the second of
    // those changed nothing.
    EXPECT_EQ(log.counts[Actor::CHANGE_ANCHOR], 3);
    // Setting a single anchor coordinate changes the value without an event, so the count stays at
    // 3.
    a->setAnchorX(0.5f);
    EXPECT_EQ(log.counts[Actor::CHANGE_ANCHOR], 3);
}

TEST(ActorProperties, UnchangedPixelAnchorKeepsTheCurrentMode) {
    spActor a(new Actor());
    ChangeLog log(a.get());
    a->setAnchor(2, 2);
    // The pixel setter compares only the numbers. They equal the stored (2, 2), so it stops before
    // switching the mode, and the anchor still means twice the size, not two pixels.
    a->setAnchorInPixels(2, 2);
    EXPECT_FALSE(a->getIsAnchorInPixels());
    EXPECT_EQ(log.counts[Actor::CHANGE_ANCHOR], 1);
}

TEST(ActorProperties, SizeSettersCallTheHookBeforeTheEvent) {
    intrusive_ptr<SizeHookActor> a(new SizeHookActor());
    std::vector<size_t> hookCountAtEvent;
    // Position events are enabled too, so the zero count at the end proves that resizing does not
    // report a move.
    a->enableChangeEvents(Actor::kChangeSize | Actor::kChangePosition);
    a->addEventListener(Actor::CHANGE_SIZE,
                        EventCallback::fromFunction([&](Event*) { hookCountAtEvent.push_back(a->sizes.size()); }));
    int positionEvents = 0;
    a->addEventListener(Actor::CHANGE_POSITION, EventCallback::fromFunction([&](Event*) { ++positionEvents; }));
    a->setSize(10, 5);
    a->setWidth(10);
    a->setWidth(12);
    // The raw setter stores the size but calls neither the hook nor the event, so (1, 1) is absent
    // from both lists below.
    a->setSizeRaw(Vector2(1, 1));
    EXPECT_EQ(a->sizes, (std::vector<Vector2>{Vector2(10, 5), Vector2(12, 5)}));
    // The first event already saw one recorded size and the second saw two, so the hook had run
    // each time before the dispatch. setWidth(10) left no trace because the width was 10 already.
    EXPECT_EQ(hookCountAtEvent, (std::vector<size_t>{1, 2}));
    EXPECT_EQ(positionEvents, 0);
    EXPECT_EQ(a->getSize(), Vector2(1, 1));
}

TEST(ActorProperties, ScaleAndRotationLeaveTheTranslationOnlyPathForGood) {
    spActor a(new Actor());
    // Equal to the default scale, so nothing changes and the flag survives.
    a->setScale(1);
    EXPECT_TRUE(a->getFlags() & Actor::kFlagFastTransform);
    a->setScale(2);
    EXPECT_FALSE(a->getFlags() & Actor::kFlagFastTransform);
    // Going back to scale 1 does not restore the flag, even though the transform is a plain
    // translation again.
    a->setScale(1);
    EXPECT_FALSE(a->getFlags() & Actor::kFlagFastTransform);

    spActor r(new Actor());
    r->setRotationDegrees(10);
    EXPECT_FALSE(r->getFlags() & Actor::kFlagFastTransform);
}

TEST(ActorProperties, RotationDegreesRoundTrip) {
    spActor a(new Actor());
    a->setRotationDegrees(180);
    EXPECT_FLOAT_EQ(a->getRotation(), 3.1415927f);
    EXPECT_FLOAT_EQ(a->getRotationDegrees(), 180.0f);
}

TEST(ActorProperties, BooleanSwitchesSetAndClearTheirFlags) {
    spActor a(new Actor());
    a->setVisible(false);
    a->setTouchEnabled(false);
    a->setCull(true);
    // This works out as 0x0148 | 0x0080 = 0x01C8. Comparing the whole word also shows that the
    // one-argument setTouchEnabled left the flag for children alone.
    EXPECT_EQ(a->getFlags(), (0x014E & ~0x0006) | 0x0080);
    // The second argument is the switch for the children.
    a->setTouchEnabled(false, false);
    EXPECT_FALSE(a->getTouchChildrenEnabled());
    a->setTouchEnabled(true, true);
    a->setVisible(true);
    a->setCull(false);
    EXPECT_EQ(a->getFlags(), 0x014E);
}

TEST(ActorProperties, AttachmentsTakeAndDropReferences) {
    spActor a(new Actor());
    spClock clock(new Clock());
    a->setClock(clock);
    // One reference is held by the local variable and one by the actor.
    EXPECT_EQ(clock->getRefCounter(), 2);
    a->setClock(nullptr);
    EXPECT_EQ(clock->getRefCounter(), 1);
    EXPECT_EQ(a->getClock(), nullptr);
}
