/*
 * Checks how an engine event dispatcher registers, calls and removes listeners, and what state an
 * event carries from one listener to the next. The shared fixture's listeners append their names
 * to a call log, and a dispatch returns the log as one string, so "ab" tells both who ran and in
 * which order. On that base the tests change the list while a dispatch is running, compare
 * callbacks, and watch how long callables and the dispatcher itself stay alive. Two tests at the
 * end need no dispatcher: they look at the fields of a new event and at the numeric event ids.
 */
#include "engine/scene/event_dispatcher.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/event.h"
#include "engine/scene/event_ids.h"

namespace {

using engine::Event;
using engine::EventCallback;
using engine::EventDispatcher;
using engine::intrusive_ptr;

constexpr int kPing = engine::makeEventId(0x0A, 'P', 'N', 'G');
// A second type, so that a listener registered for one id can be shown to stay silent when the
// other is dispatched.
constexpr int kPong = engine::makeEventId(0x0A, 'P', 'O', 'N');

// gtest builds a new fixture object for each test, so listener ids begin at 1 again and no
// listener or log entry carries over. Tests that expect literal ids depend on this.
class DispatcherTest : public ::testing::Test {
protected:
    // A listener that appends its name to the call log and then runs an action.
    EventCallback listener(std::string name, std::function<void(Event*)> action = {}) {
        // Name and action are copied into the callable because it runs after this call has
        // returned. The fixture is captured by pointer and has to be alive whenever the listener
        // is called.
        return EventCallback::fromFunction([this, name, action](Event* e) {
            // Logged before the action runs, so a listener that stops the dispatch or throws still
            // leaves its name behind.
            calls.push_back(name);
            // Calling an empty std::function throws, and the default action is empty.
            if (action)
                action(e);
        });
    }
    // Clears the log first, so the result covers this dispatch alone, and uses a new event, so no
    // stop flag or target is left over from an earlier one. The result is empty when no listener
    // ran.
    std::string dispatchPing() {
        calls.clear();
        Event e(kPing);
        dispatcher->dispatchEvent(&e);
        std::string out;
        for (const auto& c : calls)
            out += c;
        return out;
    }

    intrusive_ptr<EventDispatcher> dispatcher{new EventDispatcher()};
    std::vector<std::string> calls;
};

// Id 1 is freed before the third add, which still gets 3, so an id kept by its former user does
// not hit a newer listener.
TEST_F(DispatcherTest, ListenerIdsStartAtOneAndAreNeverReused) {
    EXPECT_EQ(dispatcher->addEventListener(kPing, listener("a")), 1);
    EXPECT_EQ(dispatcher->addEventListener(kPing, listener("b")), 2);
    dispatcher->removeEventListener(1);
    EXPECT_EQ(dispatcher->addEventListener(kPing, listener("c")), 3);
    EXPECT_EQ(dispatcher->getListenersCount(), 2);
}

// The counter is put at INT_MAX - 1, so the next id is INT_MAX. The one after that would overflow
// and starts over at 1, which "a" still holds, so the search moves on to 2.
TEST_F(DispatcherTest, ListenerIdsWrapToOneAndSkipIdsInUse) {
    struct WrappingDispatcher : EventDispatcher {
        using EventDispatcher::setLastListenerId;
    };
    intrusive_ptr<WrappingDispatcher> d(new WrappingDispatcher());
    EXPECT_EQ(d->addEventListener(kPing, listener("a")), 1);
    d->setLastListenerId(INT_MAX - 1);
    EXPECT_EQ(d->addEventListener(kPing, listener("b")), INT_MAX);
    EXPECT_EQ(d->addEventListener(kPing, listener("c")), 2);  // 1 is still taken
}

TEST_F(DispatcherTest, OnlyListenersOfTheEventTypeAreCalledInRegistrationOrder) {
    dispatcher->addEventListener(kPing, listener("a"));
    // Sits between the two kPing listeners: a dispatch that ignored the type would give "axb".
    dispatcher->addEventListener(kPong, listener("x"));
    dispatcher->addEventListener(kPing, listener("b"));
    EXPECT_EQ(dispatchPing(), "ab");
}

// The target is filled in even when the list is empty, while currentTarget stays null because no
// listener was called. An event that arrives with a target keeps it, so one passed from dispatcher
// to dispatcher still names where it began.
TEST_F(DispatcherTest, DispatchSetsTargetOnlyWhenItIsMissing) {
    Event fresh(kPing);
    dispatcher->dispatchEvent(&fresh);  // no listeners at all
    EXPECT_EQ(fresh.target.get(), dispatcher.get());
    EXPECT_EQ(fresh.currentTarget.get(), nullptr);

    dispatcher->addEventListener(kPong, listener("x"));
    intrusive_ptr<EventDispatcher> first(new EventDispatcher());
    Event handedOn(kPing);
    handedOn.target = first;
    dispatcher->dispatchEvent(&handedOn);  // listeners, none of this type
    EXPECT_EQ(handedOn.target.get(), first.get());
    EXPECT_TRUE(calls.empty());
}

TEST_F(DispatcherTest, CurrentTargetAndListenerIdDescribeTheListenerBeingCalled) {
    std::vector<int> ids;
    // Reads the fields inside the call, since one event object serves the whole dispatch and its
    // listener id changes from listener to listener.
    auto record = [&](Event* e) {
        ids.push_back(e->listenerId);
        EXPECT_EQ(e->currentTarget.get(), dispatcher.get());
    };
    dispatcher->addEventListener(kPing, listener("a", record));
    dispatcher->addEventListener(kPing, listener("b", record));
    Event e(kPing);
    dispatcher->dispatchEvent(&e);
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(e.currentTarget.get(), dispatcher.get());  // not reset afterwards
}

// Stopping propagation does not affect the other listeners of the same dispatcher, hence "ab"; the
// immediate form ends the dispatch after the current listener, hence "a".
TEST_F(DispatcherTest, StopFlags) {
    struct Case {
        const char* name;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*stop)(Event*);
        const char* expected;
    };
    const Case cases[] = {
        {"none", [](Event*) {}, "ab"},
        {"stopPropagation", [](Event* e) { e->stopPropagation(); }, "ab"},
        {"stopImmediatePropagation", [](Event* e) { e->stopImmediatePropagation(); }, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the listeners of the preceding case would run as well, and the second round
        // would give "abab".
        dispatcher->removeAllEventListeners();
        dispatcher->addEventListener(kPing, listener("a", c.stop));
        dispatcher->addEventListener(kPing, listener("b"));
        EXPECT_EQ(dispatchPing(), c.expected);
    }
}

// The implication runs one way: the immediate stop sets the ordinary flag too, while the ordinary
// stop leaves the immediate flag clear.
TEST_F(DispatcherTest, StopImmediatePropagationAlsoStopsPropagation) {
    Event e(kPing);
    e.stopImmediatePropagation();
    EXPECT_TRUE(e.stopsPropagation);
    Event f(kPing);
    f.stopPropagation();
    EXPECT_FALSE(f.stopsImmediatePropagation);
}

TEST_F(DispatcherTest, ListenerRemovedDuringDispatchStillRunsInThatDispatchOnly) {
    // Captured by reference, because the listener that removes "b" is registered before "b" has an
    // id.
    int idB = 0;
    dispatcher->addEventListener(kPing, listener("a", [&](Event*) { dispatcher->removeEventListener(idB); }));
    idB = dispatcher->addEventListener(kPing, listener("b"));
    EXPECT_EQ(dispatchPing(), "ab");
    // Here "a" asks for the removal of an id that is already gone, which changes nothing.
    EXPECT_EQ(dispatchPing(), "a");
}

TEST_F(DispatcherTest, ListenerAddedDuringDispatchWaitsForTheNextOne) {
    // Limits the adding to the first dispatch; otherwise the list would grow by one "n" per
    // dispatch.
    bool added = false;
    dispatcher->addEventListener(kPing, listener("a", [&](Event*) {
        if (!added) {
            added = true;
            dispatcher->addEventListener(kPing, listener("n"));
        }
    }));
    EXPECT_EQ(dispatchPing(), "a");
    EXPECT_EQ(dispatchPing(), "an");
}

// "b" must still run in the dispatch in which "a" takes itself out, so the removal may not shift
// the walk past its neighbour.
TEST_F(DispatcherTest, ListenerRemovesItselfThroughTheEvent) {
    dispatcher->addEventListener(kPing, listener("a", [](Event* e) { e->removeListener(); }));
    dispatcher->addEventListener(kPing, listener("b"));
    EXPECT_EQ(dispatchPing(), "ab");
    EXPECT_EQ(dispatchPing(), "b");
    EXPECT_EQ(dispatcher->getListenersCount(), 1);
}

// Equal callbacks are not merged: two adds make two records, and each removal takes one away, so
// the log goes from "s" to empty.
TEST_F(DispatcherTest, RemovalByTypeAndCallbackTakesOnlyTheFirstEqualRecord) {
    const EventCallback same = listener("s");
    dispatcher->addEventListener(kPing, same);
    dispatcher->addEventListener(kPing, same);
    EXPECT_TRUE(dispatcher->hasEventListener(kPing, same));
    EXPECT_FALSE(dispatcher->hasEventListener(kPong, same));
    dispatcher->removeEventListener(kPing, same);
    EXPECT_EQ(dispatchPing(), "s");
    dispatcher->removeEventListener(kPing, same);
    EXPECT_EQ(dispatchPing(), "");
}

// The keep-alive part is compared by address and not by ownership: a shared_ptr built over an
// empty one has no count block, yet points to the same element and compares equal. A missing
// element differs from a present one.
TEST_F(DispatcherTest, CallbacksAreEqualByObjectProcedureAndKeepAliveElement) {
    int object = 0;
    auto procedure = [](void*, Event*) {};
    auto element = std::make_shared<int>(1);
    const EventCallback a(&object, procedure, element);
    EXPECT_TRUE(a == EventCallback(&object, procedure, std::shared_ptr<void>(element)));
    // Same element through another count block: still equal.
    EXPECT_TRUE(a == EventCallback(&object, procedure, std::shared_ptr<void>(std::shared_ptr<void>(), element.get())));
    EXPECT_FALSE(a == EventCallback(&object, procedure));
    EXPECT_FALSE(a == EventCallback(nullptr, procedure, element));
    // The body differs from the first lambda's, so a linker that folds identical functions cannot
    // give both the same address.
    auto otherProcedure = [](void*, Event* e) { e->stopPropagation(); };
    EXPECT_FALSE(a == EventCallback(&object, otherProcedure, element));
}

TEST_F(DispatcherTest, RemovalByObjectPointerAndTypes) {
    // Serves as an identity: the procedure ignores its arguments, so just the address matters.
    int owner = 0;
    auto procedure = [](void*, Event*) {};
    dispatcher->addEventListener(kPing, EventCallback(&owner, procedure));
    dispatcher->addEventListener(kPong, EventCallback(&owner, procedure));
    dispatcher->addEventListener(kPing, listener("other"));
    EXPECT_TRUE(dispatcher->hasEventListeners(&owner));
    // Takes the owner's records of both types at once and leaves "other", which belongs to a
    // different object.
    dispatcher->removeEventListeners(&owner);
    EXPECT_FALSE(dispatcher->hasEventListeners(&owner));
    EXPECT_EQ(dispatcher->getListenersCount(), 1);

    dispatcher->addEventListener(kPong, listener("x"));
    // Removes "other" by its type, so the one record left is "x" on kPong and a kPing dispatch
    // stays silent.
    dispatcher->removeEventListenersByType(kPing);
    EXPECT_EQ(dispatcher->getListenersCount(), 1);
    EXPECT_EQ(dispatchPing(), "");
}

TEST_F(DispatcherTest, CountIsZeroBeforeTheFirstAddAndAfterRemoveAll) {
    EXPECT_EQ(dispatcher->getListenersCount(), 0);
    dispatcher->addEventListener(kPing, listener("a"));
    dispatcher->removeAllEventListeners();
    EXPECT_EQ(dispatcher->getListenersCount(), 0);
    EXPECT_EQ(dispatchPing(), "");
}

TEST_F(DispatcherTest, RemovingAListenerReleasesItsCallableAtOnce) {
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> watch = token;
    const int id = dispatcher->addEventListener(kPing, EventCallback::fromFunction([token](Event*) {}));
    // Leaves the copy inside the callable as the sole owner, so the weak pointer expires exactly
    // when the dispatcher lets the callable go.
    token.reset();
    EXPECT_FALSE(watch.expired());
    dispatcher->removeEventListener(id);
    EXPECT_TRUE(watch.expired());
}

// The callable reads its own capture after it has been removed, so its storage must outlast the
// call. Once the dispatch has returned nothing holds it any more, and the weak pointer expires.
TEST_F(DispatcherTest, ListenerRemovedDuringDispatchIsKeptAliveUntilItReturns) {
    auto token = std::make_shared<std::string>("alive");
    std::weak_ptr<std::string> watch = token;
    std::string seen;
    dispatcher->addEventListener(kPing, EventCallback::fromFunction([token, &seen](Event* e) {
        e->removeListener();  // drops the dispatcher's copy of this very callable
        seen = *token;        // the snapshot still holds it
    }));
    token.reset();
    dispatchPing();
    EXPECT_EQ(seen, "alive");
    EXPECT_TRUE(watch.expired());
}

TEST_F(DispatcherTest, DispatcherSurvivesDroppingItsLastOutsideReference) {
    intrusive_ptr<EventDispatcher> holder(new EventDispatcher());
    // Holds no reference, so clearing holder inside the first listener drops the last one outside
    // the dispatch.
    EventDispatcher* raw = holder.get();
    std::vector<std::string> seen;
    raw->addEventListener(kPing, EventCallback::fromFunction([&](Event*) {
        holder = nullptr;
        seen.push_back("first");
    }));
    raw->addEventListener(kPing, EventCallback::fromFunction([&](Event* e) {
        seen.push_back(std::to_string(e->currentTarget->getListenersCount()));
    }));
    {
        // The event names the dispatcher as its target, so it is ended in an inner scope before
        // the check. The raw pointer must not be used after that scope.
        Event e(kPing);
        raw->dispatchEvent(&e);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "2"}));
}

// The exception passes through to the caller and the event still describes the listener that
// threw. The three records stay, so a later dispatch runs "atc" in full.
TEST_F(DispatcherTest, ThrowingListenerLeavesTheListIntact) {
    bool fail = true;
    dispatcher->addEventListener(kPing, listener("a"));
    const int throwingId = dispatcher->addEventListener(kPing, listener("t", [&](Event*) {
        if (fail)
            throw std::runtime_error("listener failed");
    }));
    dispatcher->addEventListener(kPing, listener("c"));

    Event e(kPing);
    EXPECT_THROW(dispatcher->dispatchEvent(&e), std::runtime_error);
    EXPECT_EQ(e.listenerId, throwingId);
    EXPECT_EQ(e.currentTarget.get(), dispatcher.get());
    EXPECT_EQ(dispatcher->getListenersCount(), 3);

    fail = false;
    EXPECT_EQ(dispatchPing(), "atc");
}

TEST_F(DispatcherTest, ManyListenersAreAllCalledInOrder) {
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        // The letters start over after 26: i = 26 gives "A" again and i = 39 gives "N".
        const std::string name(1, char('A' + i % 26));
        dispatcher->addEventListener(kPing, listener(name));
        expected += name;
    }
    EXPECT_EQ(dispatchPing(), expected);
}

TEST_F(DispatcherTest, MemberCallbacksCallTheObject) {
    struct Counter {
        int hits = 0;
        void onEvent(Event*) { ++hits; }
    } counter;
    // The callback carries the address of the counter itself, which is how the lookup by object
    // finds it below. The counter must live as long as a dispatch can reach it.
    const auto cb = EventCallback::member<&Counter::onEvent>(&counter);
    dispatcher->addEventListener(kPing, cb);
    dispatchPing();
    EXPECT_EQ(counter.hits, 1);
    EXPECT_TRUE(dispatcher->hasEventListeners(&counter));
}

TEST(EventRecord, DefaultsOfANewEvent) {
    Event e(kPing, true);
    EXPECT_EQ(e.type, kPing);
    EXPECT_EQ(e.phase, Event::kPhaseTarget);
    EXPECT_TRUE(e.bubbles);
    EXPECT_FALSE(e.stopsImmediatePropagation);
    EXPECT_FALSE(e.stopsPropagation);
    EXPECT_EQ(e.userData, nullptr);
    // Zero stands for no listener yet, as ids start at 1.
    EXPECT_EQ(e.listenerId, 0);
    EXPECT_FALSE(e.target);
}

// Pins the numbers themselves, so a change to an id's value fails here.
TEST(EventIds, TableValuesSpellTheirTags) {
    struct Case {
        int id;
        uint32_t value;
    };
    namespace ids = engine::event_ids;
    const Case cases[] = {
        {ids::CLICK, 0x004F540B},        {ids::WHEEL_DOWN, 0x004F5412},
        {ids::ACTOR_POSITION_CHANGED, 0x004F470B}, {ids::ACTOR_ALPHA_CHANGED, 0x004F4712},
        {ids::TWEEN_DONE, 0x504D430A},   {ids::TWEEN_LOOP, 0x4C45540A},
        {ids::TWEEN_UPDATE, 0x5545540A}, {ids::TWEEN_QUEUE_BEGIN, 0x424C540A},
        {ids::TWEEN_QUEUE_END, 0x454C540A}, {ids::SLIDING_BEGIN, 0x4742530A},
        {ids::SLIDING_STEP, 0x4C53530A}, {ids::SLIDING_END, 0x4E45530A},
        {ids::PROGRESS_CHANGED, 0x6843500A}, {ids::STAGE_DEACTIVATE, 0x6344530A},
        {ids::STAGE_ACTIVATE, 0x6341530A}, {ids::SOUND_DONE, 0x4E444953},
        {ids::SOUND_ABOUT_DONE, 0x44414953}, {ids::KEY_DOWN, 0x44454B0A},
        {ids::KEY_UP, 0x55454B0A},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<uint32_t>(c.id), c.value);
}

}  // namespace
