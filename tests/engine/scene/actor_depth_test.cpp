// The depth bound of actor trees: every way of linking a child refuses a
// tree deeper than Actor::kMaxTreeLevels, the counts behind the refusal
// need no recursion, and every walk of a tree at the bound takes a small
// part of the main thread's stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/actor.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/event.h"
#include "engine/scene/serializable.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "engine/scene/update_id.h"
#include "scene_test_support.h"
#include "tests/support/actor_chain.h"

using namespace engine;

namespace {

constexpr int kBound = Actor::kMaxTreeLevels;
using test_support::actorChain;

// The address of the caller's frame: the distance between two of them is
// the stack that the calls between took.
__attribute__((noinline)) uintptr_t stackHere() { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

// The bottom of a tree: notes the stack at every hook a walk reaches it by.
class Probe : public Actor {
public:
    static inline uintptr_t deepest = 0;
    static void note() {
        const uintptr_t here = stackHere();
        if (deepest == 0 || here < deepest)
            deepest = here;
    }

    ~Probe() override { note(); }
    void doUpdate(const UpdateState&) override { note(); }
    void doRender(const RenderState&) override { note(); }
    void onAdded2Stage(Stage*) override { note(); }
    void onRemovedFromStage() override { note(); }
    bool getOwnBounds(RectF& bounds) const override {
        note();
        bounds = RectF(0, 0, 10, 10);
        return true;
    }
    void destroy() override {
        note();
        Actor::destroy();
    }
    void handleEvent(Event* event) override {
        note();
        Actor::handleEvent(event);
    }
    spActor clone(CopyOptions options) const override {
        note();
        return cloneActor(*this, options);
    }
    void serialize(SerializeData* data) override {
        note();
        Actor::serialize(data);
    }
};

}  // namespace

TEST(ActorTreeDepth, EveryWayOfLinkingStopsAtTheBound) {
    // A subtree of h levels under a parent that is the d-th level of its
    // tree gives a tree of d + h levels: at the bound it is linked, one
    // level more is refused and leaves both trees as they were.
    struct Way {
        const char* name;
        // Links `child` under `parent`; `sibling` is a child of `parent`.
        std::function<void(Actor* parent, Actor* sibling, Actor* child)> link;
    };
    const Way ways[] = {
        {"addChild", [](Actor* p, Actor*, Actor* c) { p->addChild(c); }},
        {"attachTo", [](Actor* p, Actor*, Actor* c) { c->attachTo(p); }},
        {"prependChild", [](Actor* p, Actor*, Actor* c) { p->prependChild(c); }},
        {"insertSiblingBefore", [](Actor*, Actor* s, Actor* c) { s->insertSiblingBefore(c); }},
        {"insertSiblingAfter", [](Actor*, Actor* s, Actor* c) { s->insertSiblingAfter(c); }},
    };
    struct Shape {
        int parentLevel;
        int childLevels;
    };
    const Shape shapes[] = {{1, kBound - 1}, {kBound - 1, 1}, {kBound / 2, kBound / 2}, {kBound - 7, 7}};
    for (const Way& way : ways) {
        for (const Shape& shape : shapes) {
            for (const int extra : {0, 1}) {
                const std::string what = std::string(way.name) + " of " +
                                         std::to_string(shape.childLevels + extra) + " levels under level " +
                                         std::to_string(shape.parentLevel);
                spActor parent;
                spActor top = actorChain(shape.parentLevel, &parent);
                spActor sibling(new Actor());
                parent->addChild(sibling);
                spActor child = actorChain(shape.childLevels + extra);
                scene_test::StdoutCapture capture;
                way.link(parent.get(), sibling.get(), child.get());
                if (extra == 0) {
                    EXPECT_EQ(child->getParent(), parent.get()) << what;
                    EXPECT_EQ(top->countSubtreeLevels(), kBound) << what;
                } else {
                    EXPECT_EQ(child->getParent(), nullptr) << what;
                    EXPECT_EQ(parent->getNumChildren(), 1) << what;
                    EXPECT_NE(capture.text().find("the actor tree would be deeper than " + std::to_string(kBound) +
                                                  " levels"),
                              std::string::npos)
                        << what << ": " << capture.text();
                }
            }
        }
    }
}

TEST(ActorTreeDepth, AChildMovedWithinItsOwnTreeIsCountedAtItsNewPlace) {
    // Moving the lower half of a chain of the bound under its own top keeps
    // the tree within the bound and is linked; moving the top half under
    // the bottom is a cycle, refused as one.
    spActor bottom;
    spActor top = actorChain(kBound, &bottom);
    Actor* middle = top.get();
    for (int i = 1; i < kBound / 2; ++i)
        middle = middle->getFirstChild();
    spActor lower(middle->getFirstChild());
    top->addChild(lower);
    EXPECT_EQ(lower->getParent(), top.get());
    EXPECT_EQ(top->countSubtreeLevels(), kBound - kBound / 2 + 1);
    EXPECT_EQ(bottom->countLevelsAbove(), kBound - kBound / 2 + 1);
    // The tree has room again: a chain as deep as the room goes under the bottom.
    spActor more = actorChain(kBound / 2 - 1);
    bottom->addChild(more);
    EXPECT_EQ(more->getParent(), bottom.get());
    EXPECT_EQ(top->countSubtreeLevels(), kBound);
}

TEST(ActorTreeDepth, TheCountsFollowEveryBranchAndStopPastTheirLimit) {
    // A wide tree whose deepest branch is neither the first nor the last:
    // root with 100 children; the 50th carries a chain of 40 more levels,
    // the others one child each.
    spActor root(new Actor());
    spActor deepBottom;
    for (int i = 0; i < 100; ++i) {
        spActor child(new Actor());
        root->addChild(child);
        if (i == 49)
            child->addChild(actorChain(40, &deepBottom));
        else
            child->addChild(new Actor());
    }
    struct Case {
        int limit;
        int counted;
    };
    const Case cases[] = {{kBound, 42}, {42, 42}, {41, 42}, {10, 11}, {1, 2}, {0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(root->countSubtreeLevels(c.limit), c.counted) << "limit " << c.limit;
    EXPECT_EQ(deepBottom->countLevelsAbove(), 42);
    EXPECT_EQ(root->countLevelsAbove(), 1);
    EXPECT_EQ(Actor().countSubtreeLevels(), 1);
}

TEST(ActorTreeDepth, EveryWalkOfATreeAtTheBoundTakesASmallPartOfTheStack) {
    // The main thread has 8 MiB; a walk at the bound may take 1.5 of them,
    // so that a script's handler at the bottom of one walk may start
    // another and still have more than half of the stack. Measured on every
    // build: the sanitizer build's frames are by far the largest.
    constexpr uintptr_t kBudget = 3u << 19;
    spStage stage(new Stage(false));
    stage->setSize(100, 100);
    Material material;
    stage->setMaterial(&material);
    auto build = [] {
        spActor top(new Actor());
        Actor* at = top.get();
        for (int i = 2; i < kBound - 1; ++i) {
            spActor next(new Actor());
            next->setSize(100, 100);
            at->addChild(next);
            at = next.get();
        }
        spActor probe(new Probe());
        probe->setSize(100, 100);
        at->addChild(probe);
        top->setSize(100, 100);
        return top;
    };
    spActor top = build();
    ASSERT_EQ(top->countSubtreeLevels(), kBound - 1);

    struct Walk {
        const char* name;
        std::function<void()> run;
    };
    int clicks = 0;
    stage->addEventListener(TouchEvent::CLICK, EventCallback::fromFunction([&](Event*) {
                                ++clicks;
                                Probe::note();
                            }));
    const Walk walks[] = {
        {"joining the stage", [&] { stage->addChild(top); }},
        {"update",
         [&] {
             core::nextUpdateId();
             UpdateState state;
             state.dt = 16;
             // The step the stage's clock makes, without waiting for its time.
             stage->internalUpdate(state);
         }},
        {"render",
         [&] {
             RenderState state;
             const RectF clip(0, 0, 100, 100);
             state.clip = &clip;
             state.material = &material;
             stage->render(state);
         }},
        {"bounds", [&] { top->computeBounds(); }},
        {"clone", [&] { top->clone(); }},
        {"serialize",
         [&] {
             pugi::xml_document document;
             SerializeData data;
             data.node = document.append_child("a");
             top->serialize(&data);
         }},
        {"a click routed down and bubbled up",
         [&] {
             for (int type : {int(TouchEvent::TOUCH_DOWN), int(TouchEvent::TOUCH_UP)}) {
                 TouchEvent event(type, true, Vector2(50, 50));
                 event.index = 1;
                 stage->handleEvent(&event);
             }
         }},
        {"leaving the stage", [&] { top->detachFromParent(); }},
        {"destroy", [&] { top->destroy(); }},
        {"release",
         [&] {
             top = build();
             top = nullptr;
         }},
    };
    for (const Walk& walk : walks) {
        Probe::deepest = 0;
        const uintptr_t start = stackHere();
        walk.run();
        ASSERT_NE(Probe::deepest, 0u) << walk.name << " never reached the bottom";
        const uintptr_t used = start - Probe::deepest;
        EXPECT_LT(used, kBudget) << walk.name << " took " << used << " bytes at " << kBound << " levels";
    }
    EXPECT_EQ(clicks, 1) << "the click bubbles up to the stage once";
}
