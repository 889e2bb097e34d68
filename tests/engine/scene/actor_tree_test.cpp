// The actor tree: insertion by priority, re-sorting, detaching, lookups,
// stage membership, the refusal of cycles, cleaning, destruction, copying.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/actor.h"
#include "engine/scene/event.h"
#include "engine/scene/stage.h"
#include "engine/scene/tween.h"
#include "engine/scene/tween_property.h"
#include "scene_test_support.h"

using namespace engine;

namespace {

// The priority is set while the actor has no parent, so there is nothing to re-sort; addChild uses
// it later to pick the place.
spActor named(const std::string& name, short priority = 0) {
    spActor a(new Actor());
    a->setName(name);
    a->setPriority(priority);
    return a;
}

// Joins the child names with single spaces in list order, so one string comparison checks the
// whole order. No children gives an empty string.
std::string childNames(const Actor* parent) {
    std::string out;
    for (Actor* c = parent->getFirstChild(); c; c = c->getNextSibling()) {
        if (!out.empty())
            out += ' ';
        out += c->getName();
    }
    return out;
}

// Walks the list backwards too, so broken back links show up.
std::string childNamesBackwards(const Actor* parent) {
    std::string out;
    for (Actor* c = parent->getLastChild(); c; c = c->getPrevSibling()) {
        if (!out.empty())
            out += ' ';
        out += c->getName();
    }
    return out;
}

// Counts CHANGE_PARENT events and records the parent seen by each.
struct ParentLog {
    std::vector<Actor*> parentsSeen;
    // Only changes after this call are recorded, so tests choose whether the first attachment
    // counts by calling it before or after addChild. The callback holds a raw pointer to the
    // actor, because a counted reference inside the actor's own listener would keep it alive for
    // good.
    void listen(Actor* actor) {
        actor->enableChangeEvents(Actor::kChangeParent);
        actor->addEventListener(Actor::CHANGE_PARENT, EventCallback::fromFunction([this, actor](Event*) {
                                    // The parent is read during the dispatch, so the entry shows
                                    // what a handler sees at that moment: null for a detachment,
                                    // the new parent for an attachment.
                                    parentsSeen.push_back(actor->getParent());
                                }));
    }
};

}  // namespace

TEST(ActorTree, ChildrenAreOrderedByPriorityWithEqualsInInsertionOrder) {
    spActor root(new Actor());
    root->addChild(named("a", 1));
    root->addChild(named("b", 0));
    root->addChild(named("c", 1));
    root->addChild(named("d", 0));
    // Step by step: a; then b goes in front of a; c goes behind its equal a; d goes behind its
    // equal b but in front of a.
    EXPECT_EQ(childNames(root.get()), "b d a c");
    EXPECT_EQ(childNamesBackwards(root.get()), "c a d b");
    EXPECT_EQ(root->getNumChildren(), 4);
}

TEST(ActorTree, SetPriorityResortsAmongSiblingsWithoutParentEvents) {
    ParentLog log;  // outlives the actors, which report to it when they go
    spActor root(new Actor());
    spActor a = named("a"), b = named("b"), c = named("c");
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    // Listening starts after the children were added, so an entry in the log could come only from
    // the re-sorting below.
    log.listen(a.get());
    // A raised priority moves the actor behind its siblings at 0; c at -1 then moves to the front.
    // Neither goes through a detach and attach, so handlers that watch for a new parent are not
    // disturbed.
    a->setPriority(5);
    EXPECT_EQ(childNames(root.get()), "b c a");
    c->setPriority(-1);
    EXPECT_EQ(childNames(root.get()), "c b a");
    EXPECT_EQ(childNamesBackwards(root.get()), "a b c");
    EXPECT_TRUE(log.parentsSeen.empty());
}

TEST(ActorTree, SetPriorityOnARootDispatchesChangePriority) {
    spActor a(new Actor());
    int events = 0;
    a->enableChangeEvents(Actor::kChangePriority);
    a->addEventListener(Actor::CHANGE_PRIORITY, EventCallback::fromFunction([&](Event*) { ++events; }));
    a->setPriority(3);
    // An unchanged priority returns without an event, so the count stays at 1.
    a->setPriority(3);
    EXPECT_EQ(a->getPriority(), 3);
    EXPECT_EQ(events, 1);
}

TEST(ActorTree, ReAddingAChildMovesItBehindItsEqualsWithTwoParentEvents) {
    ParentLog log;  // outlives the actors, which report to it when they go
    spActor root(new Actor());
    spActor a = named("a"), b = named("b");
    root->addChild(a);
    root->addChild(b);
    log.listen(a.get());
    // Adding a child again to the parent it already has detaches it first and then inserts it as
    // new. It therefore ends up behind b, which has the same priority, and its handlers see a null
    // parent and then root.
    root->addChild(a);
    EXPECT_EQ(childNames(root.get()), "b a");
    ASSERT_EQ(log.parentsSeen.size(), 2u);
    EXPECT_EQ(log.parentsSeen[0], nullptr);
    EXPECT_EQ(log.parentsSeen[1], root.get());
}

TEST(ActorTree, DetachDispatchesWithParentAlreadyClearedAndReturnsOldParent) {
    spActor root(new Actor());
    spActor a = named("a");
    root->addChild(a);
    bool stillListed = false;
    a->enableChangeEvents(Actor::kChangeParent);
    // The handler runs halfway through the detachment: the actor's parent is already null, but the
    // old parent still has it in its list. A handler that walks the old parent's children will
    // therefore still meet this actor.
    a->addEventListener(Actor::CHANGE_PARENT, EventCallback::fromFunction([&](Event*) {
                            EXPECT_EQ(a->getParent(), nullptr);
                            stillListed = root->getFirstChild() == a.get();
                        }));
    EXPECT_EQ(a->detachFromParent(), root.get());
    EXPECT_TRUE(stillListed);
    EXPECT_EQ(root->getNumChildren(), 0);
    EXPECT_EQ(root->getFirstChild(), nullptr);
    // An actor without a parent has nothing to leave, so the result is null.
    EXPECT_EQ(a->detachFromParent(), nullptr);
}

TEST(ActorTree, PrependAndSiblingInsertionIgnorePriority) {
    spActor root(new Actor());
    spActor mid = named("mid", 5);
    root->addChild(named("x", 1));
    root->addChild(mid);
    // Priority 9 would belong at the end, but prependChild puts the actor in front regardless.
    // After such calls the list is no longer sorted by priority, so code must not rely on that
    // order.
    root->prependChild(named("first", 9));
    mid->insertSiblingBefore(named("before", 100));
    mid->insertSiblingAfter(named("after", -100));
    EXPECT_EQ(childNames(root.get()), "first x before mid after");
    EXPECT_EQ(childNamesBackwards(root.get()), "after mid before x first");

    spActor orphan = named("orphan");
    spActor s = named("s");
    // An actor without a parent has no child list to insert into, so the call leaves the new
    // sibling unattached.
    orphan->insertSiblingAfter(s);
    EXPECT_EQ(s->getParent(), nullptr);
}

TEST(ActorTree, RemoveChildrenDetachesEveryChildWithItsEvent) {
    ParentLog log;  // outlives the actors, which report to it when they go
    spActor root(new Actor());
    for (const char* n : {"a", "b", "c"}) {
        spActor c = named(n);
        log.listen(c.get());
        root->addChild(c);
    }
    // Drops the three events from the attachments above, so the count below covers the removal
    // alone.
    log.parentsSeen.clear();
    // The local references ended with the loop, so root holds the last ones and the removal also
    // releases the children. That must add no further events to the one from each detachment.
    root->removeChildren();
    EXPECT_EQ(root->getNumChildren(), 0);
    EXPECT_EQ(log.parentsSeen.size(), 3u);
}

// A parent-change handler of the first child moves its next sibling; the
// walk must neither follow that sibling into its new list nor stop there.
TEST(ActorTree, RemoveChildrenLeavesNoChildWhateverTheHandlersDoWithSiblings) {
    // One way for the handler to interfere. The moves capture nothing, so plain function pointers
    // can hold them; the actors are passed in as arguments.
    struct Case {
        const char* name;
        void (*move)(Actor* sibling, Actor* elsewhere);
        bool movedAway;  // the sibling ends in the other actor, else nowhere
    };
    const Case cases[] = {
        {"moved behind another actor's children", [](Actor* s, Actor* e) { e->addChild(s); }, true},
        {"moved in front of another actor's children", [](Actor* s, Actor* e) { e->prependChild(s); }, true},
        {"detached", [](Actor* s, Actor*) { s->detachFromParent(); }, false},
    };
    for (const Case& c : cases) {
        spActor root(new Actor()), elsewhere(new Actor());
        // Two children already present give a walk that strayed into this list something to remove
        // by mistake, which the count at the end would reveal.
        elsewhere->addChild(named("x"));
        elsewhere->addChild(named("y"));
        spActor a = named("a"), b = named("b"), last = named("c");
        for (const spActor& child : {a, b, last})
            root->addChild(child);
        a->enableChangeEvents(Actor::kChangeParent);
        a->addEventListener(Actor::CHANGE_PARENT,
                            EventCallback::fromFunction([&](Event*) { c.move(b.get(), elsewhere.get()); }));
        // Detaching the first child runs the handler, which takes b out of the list while the walk
        // is under way. A next pointer saved before the dispatch would then lead into the other
        // list or to nothing, and c would be left behind.
        root->removeChildren();
        EXPECT_EQ(root->getFirstChild(), nullptr) << c.name;
        EXPECT_EQ(root->getNumChildren(), 0) << c.name;
        EXPECT_EQ(last->getParent(), nullptr) << c.name;
        EXPECT_EQ(b->getParent(), c.movedAway ? elsewhere.get() : nullptr) << c.name;
        // The two original children must survive, plus b where the case moved it here.
        EXPECT_EQ(elsewhere->getNumChildren(), c.movedAway ? 3 : 2) << c.name;
        // The handler refers to b by reference, and b goes out of scope before a does, so it is
        // removed while everything it uses still exists.
        a->removeAllEventListeners();
    }
}

TEST(ActorTree, RemoveChildOfAnotherParentDoesNothing) {
    spActor p1(new Actor()), p2(new Actor());
    spActor a = named("a");
    p1->addChild(a);
    // The child belongs to p1, so p2 must leave both its parent and its place in the list alone.
    p2->removeChild(a);
    EXPECT_EQ(a->getParent(), p1.get());
}

TEST(ActorTree, AddingAnActorToItsOwnSubtreeIsRefused) {
    spActor root = named("root");
    spActor child = named("child");
    spActor grandchild = named("grandchild");
    root->addChild(child);
    child->addChild(grandchild);

    // A refusal is reported as text on standard output, not thrown, so the output is captured for
    // the check at the end.
    scene_test::StdoutCapture capture;
    root->addChild(root);
    grandchild->addChild(root);
    child->prependChild(root);
    // The new sibling would go under grandchild's parent, which is child itself, so this would
    // make child its own parent.
    grandchild->insertSiblingAfter(child);
    root->attachTo(grandchild);

    // After five refused calls the chain root, child, grandchild must be exactly as it was built.
    // A cycle here would send walks up the parents or down the children round forever.
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(child->getParent(), root.get());
    EXPECT_EQ(grandchild->getParent(), child.get());
    EXPECT_EQ(grandchild->getNumChildren(), 0);
    EXPECT_NE(capture.text().find("own subtree"), std::string::npos);
}

TEST(ActorTree, DescendantSearchComparesEachLevelBeforeGoingDeeper) {
    // root: a(x: deep "t"), b named "t" → the direct child b wins over the grandchild.
    spActor root = named("root");
    spActor a = named("a"), b = named("t"), x = named("x"), deep = named("t");
    root->addChild(a);
    root->addChild(b);
    a->addChild(x);
    x->addChild(deep);
    EXPECT_EQ(root->getDescendant("t"), b.get());
    // The search starts with the actor it is called on, so an actor can find itself by name.
    EXPECT_EQ(root->getDescendant("root"), root.get());
    EXPECT_EQ(root->getChild("a"), a.get());

    scene_test::StdoutCapture capture;
    // x is a grandchild of root, and getChild looks at direct children only, so this is a miss and
    // gets reported.
    EXPECT_EQ(root->getChild("x", ReportWarning), nullptr);
    EXPECT_EQ(root->getDescendant("none", ReportError), nullptr);
    // A policy value that is neither of the two used above yields null without a message, which
    // the last check confirms.
    EXPECT_EQ(root->getDescendant("none2", static_cast<ErrorPolicy>(2)), nullptr);
    const std::string text = capture.text();
    EXPECT_NE(text.find("can't find child: x"), std::string::npos);
    EXPECT_NE(text.find("can't find descendant: none"), std::string::npos);
    EXPECT_EQ(text.find("none2"), std::string::npos);
}

TEST(ActorTree, IsDescendantIncludesTheActorItself) {
    spActor root(new Actor()), child(new Actor()), other(new Actor());
    root->addChild(child);
    EXPECT_TRUE(root->isDescendant(root.get()));
    EXPECT_TRUE(root->isDescendant(child.get()));
    // The relation runs downwards only: a parent is not a descendant of its child.
    EXPECT_FALSE(child->isDescendant(root.get()));
    EXPECT_FALSE(root->isDescendant(other.get()));
}

namespace {
// Records the stage hooks in order.
class HookActor : public Actor {
public:
    // The log is borrowed and has to outlive the actor, since the hooks write to it whenever the
    // actor enters or leaves a stage.
    explicit HookActor(std::vector<std::string>* log, std::string tag) : _log(log), _tag(std::move(tag)) {}
    void onAdded2Stage(Stage*) override { _log->push_back("+" + _tag); }
    void onRemovedFromStage() override { _log->push_back("-" + _tag); }

private:
    std::vector<std::string>* _log;
    std::string _tag;
};
}  // namespace

TEST(ActorTree, StageMembershipFollowsTheParentParentsFirst) {
    spStage stage(new Stage(false));
    std::vector<std::string> log;
    spActor a(new HookActor(&log, "a"));
    spActor b(new HookActor(&log, "b"));
    // No stage is involved yet, so linking the two actors calls no hook.
    a->addChild(b);
    EXPECT_TRUE(log.empty());
    // Adding the top actor hands the stage down to the whole subtree, so b enters it without being
    // added itself.
    stage->addChild(a);
    EXPECT_EQ(a->getStage(), stage.get());
    EXPECT_EQ(b->getStage(), stage.get());
    a->detachFromParent();
    EXPECT_EQ(b->getStage(), nullptr);
    // Removal runs in the same order as entry, parent before child, not in reverse. A child's
    // removal hook therefore runs after its parent's.
    EXPECT_EQ(log, (std::vector<std::string>{"+a", "+b", "-a", "-b"}));
}

TEST(ActorTree, CleanRemovesTweensAndListenersInTheWholeSubtree) {
    spActor root(new Actor()), child(new Actor());
    root->addChild(child);
    // Each actor gets one tween and one listener, so a clean that stopped at the root would leave
    // the child's behind.
    for (Actor* a : {root.get(), child.get()}) {
        a->addTween(intrusive_ptr<Tween>(new TweenDummy()));
        a->addEventListener(123, EventCallback::fromFunction([](Event*) {}));
    }
    root->clean();
    for (Actor* a : {root.get(), child.get()}) {
        EXPECT_EQ(a->countTweens(), 0);
        EXPECT_EQ(a->getListenersCount(), 0);
    }
    // Cleaning strips tweens and listeners but leaves the tree itself intact.
    EXPECT_EQ(child->getParent(), root.get());
}

TEST(ActorTree, DestroyLeavesTheActorDetachedChildlessAndBare) {
    spActor parent(new Actor()), a(new Actor()), child(new Actor());
    parent->addChild(a);
    a->addChild(child);
    a->addTween(intrusive_ptr<Tween>(new TweenDummy()));
    a->addEventListener(7, EventCallback::fromFunction([](Event*) {}));
    a->setLuaObject(new Actor());
    // The local references keep all three actors alive through the call, so their state can still
    // be read. destroy() empties and detaches an actor; the memory goes only with the last
    // reference.
    a->destroy();
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(a->getNumChildren(), 0);
    EXPECT_EQ(a->countTweens(), 0);
    EXPECT_EQ(a->getListenersCount(), 0);
    EXPECT_EQ(a->getLuaObject(), nullptr);
    // The child is let go, not left pointing at a parent that has been destroyed.
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST(ActorTree, ReleasingTheLastReferenceDetachesChildrenWithTheirEvent) {
    ParentLog log;  // outlives the actors, which report to it when they go
    spActor child(new Actor());
    {
        spActor parent(new Actor());
        parent->addChild(child);
        // Listening starts after the attachment, so the single event counted below is the
        // detachment made when the parent dies at the end of the block.
        log.listen(child.get());
    }
    // Without this detachment the surviving child would keep a pointer to a freed parent.
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(log.parentsSeen.size(), 1u);
}

TEST(ActorTree, CloneCopiesStateAndChildrenButNotAttachments) {
    spActor src(new Actor());
    src->setName("src");
    src->setPosition(3, 4);
    src->setSize(10, 20);
    src->setAnchor(0.5f, 0.5f);
    src->setScale(2);
    src->setRotation(1);
    src->setAlpha(100);
    src->setPriority(2);
    // Any non-null pointer would do here; it only has to show that the copy does not take it over.
    src->setUserData(src.get());
    src->setClock(spClock(new Clock()));
    spActor kid(new Actor());
    kid->setName("kid");
    src->addChild(kid);

    spActor copy = src->clone();
    // The copy is an actor in its own right, so it gets a new id while the name is shared.
    EXPECT_NE(copy->getObjectID(), src->getObjectID());
    EXPECT_EQ(copy->getName(), "src");
    EXPECT_EQ(copy->getPosition(), Vector2(3, 4));
    EXPECT_EQ(copy->getSize(), Vector2(10, 20));
    EXPECT_EQ(copy->getAnchor(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(copy->getScale(), Vector2(2, 2));
    EXPECT_EQ(copy->getRotation(), 1.0f);
    EXPECT_EQ(copy->getAlpha(), 100);
    EXPECT_EQ(copy->getPriority(), 2);
    // The whole flag word is copied, including what setScale and setRotation changed in it.
    EXPECT_EQ(copy->getFlags(), src->getFlags());
    EXPECT_EQ(copy->getUserData(), nullptr);
    EXPECT_EQ(copy->getClock(), nullptr);
    ASSERT_EQ(copy->getNumChildren(), 1);
    EXPECT_EQ(copy->getFirstChild()->getName(), "kid");
    // Children are cloned too, not shared: an actor has only one parent, so sharing would take the
    // kid away from the source.
    EXPECT_NE(copy->getFirstChild(), kid.get());

    // With this option the copy has no children; the source keeps its own.
    spActor bare = src->clone(cloneSkipChildren);
    EXPECT_EQ(bare->getNumChildren(), 0);

    // Resets only position, scale and rotation. Anchor, size and alpha do not count as part of the
    // transform here and keep the values of the source.
    spActor reset = src->clone(cloneResetTransform);
    EXPECT_EQ(reset->getPosition(), Vector2(0, 0));
    EXPECT_EQ(reset->getScale(), Vector2(1, 1));
    EXPECT_EQ(reset->getRotation(), 0.0f);
    EXPECT_EQ(reset->getAnchor(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(reset->getSize(), Vector2(10, 20));
    EXPECT_EQ(reset->getAlpha(), 100);
    EXPECT_EQ(reset->getFirstChild()->getPosition(), Vector2(0, 0));
}
