// The update walk (own clocks, tweens, callback, doUpdate, children that
// change the tree) and the render walk through a material.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_time.h"
#include "engine/scene/actor.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/tween.h"
#include "engine/scene/tween_property.h"
#include "scene_test_support.h"

using namespace engine;

namespace {

// Turns a step into the absolute reading that advanceTimeMS takes. The sum is static, so it
// carries over from test to test and the engine clock is not set back when the next one starts.
void advanceEngineTime(uint32_t ms) {
    static uint32_t ticks = 0;
    ticks += ms;
    advanceTimeMS(ticks);
}

// Records each update step it receives and can run a job during it.
class StepActor : public Actor {
public:
    // The log is borrowed and must outlive the actor; null turns the logging off and leaves
    // `steps` as the only record.
    explicit StepActor(std::vector<std::string>* log = nullptr, std::string tag = "") : _log(log), _tag(tag) {}
    std::vector<UpdateState> steps;
    std::function<void()> duringUpdate;

protected:
    void doUpdate(const UpdateState& state) override {
        // The step is recorded before the job runs, so an actor that detaches itself or a sibling
        // in `duringUpdate` has already left its entry in the log.
        steps.push_back(state);
        if (_log)
            _log->push_back(_tag);
        if (duringUpdate)
            duringUpdate();
    }

private:
    std::vector<std::string>* _log;
    std::string _tag;
};

// Tells TweenT which property to drive: it reads and writes x through these two functions, with
// the client and value types named here.
struct ActorX {
    using client_type = Actor;
    using value_type = float;
    static float get(const Actor& a) { return a.getX(); }
    static void set(Actor& a, float v) { a.setX(v); }
};

}  // namespace

TEST(ActorUpdate, ChildrenAreUpdatedInListOrderAfterTheParent) {
    std::vector<std::string> log;
    intrusive_ptr<StepActor> root(new StepActor(&log, "root"));
    root->addChild(spActor(new StepActor(&log, "b")));
    spActor a(new StepActor(&log, "a"));
    // "b" was added first, so insertion order alone would give root, b, a. The lower priority
    // moves "a" to the front of the child list.
    a->setPriority(-1);
    root->addChild(a);
    root->update(scene_test::step(16));
    EXPECT_EQ(log, (std::vector<std::string>{"root", "a", "b"}));
}

TEST(ActorUpdate, ChildRemovingItsNextSiblingDoesNotStarveTheOnesAfter) {
    std::vector<std::string> log;
    spActor root(new Actor());
    intrusive_ptr<StepActor> a(new StepActor(&log, "a"));
    spActor b(new StepActor(&log, "b"));
    spActor c(new StepActor(&log, "c"));
    spActor d(new StepActor(&log, "d"));
    for (const spActor& x : {spActor(a), b, c, d})
        root->addChild(x);
    // The walk stands on `a` when its next sibling leaves the list. A next pointer taken before
    // `a` ran would lead to the detached `b`, and `c` and `d` would be lost. `b` itself must not
    // run any more.
    a->duringUpdate = [&] { b->detachFromParent(); };
    root->update(scene_test::step(16));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "d"}));
}

TEST(ActorUpdate, ChildRemovingItselfAndItsSuccessorStillLetsTheRestRun) {
    std::vector<std::string> log;
    spActor root(new Actor());
    intrusive_ptr<StepActor> a(new StepActor(&log, "a"));
    intrusive_ptr<StepActor> b(new StepActor(&log, "b"));
    spActor c(new StepActor(&log, "c"));
    spActor d(new StepActor(&log, "d"));
    for (const spActor& x : {spActor(a), spActor(b), c, d})
        root->addChild(x);
    // Here both the current child and the one after it leave the list during the walk, so neither
    // can lead on to `d`, which still has to run once. The successor goes first, while `b` is
    // still in the tree.
    b->duringUpdate = [&] {
        c->detachFromParent();
        b->detachFromParent();
    };
    root->update(scene_test::step(16));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d"}));
}

TEST(ActorUpdate, OwnFixedStepClockRunsTheSubtreeOncePerStep) {
    intrusive_ptr<StepActor> a(new StepActor());
    intrusive_ptr<StepActor> child(new StepActor());
    a->addChild(child);
    spClock clock(new Clock());
    clock->setFixedStep(10);
    a->setClock(clock);
    a->update(UpdateState());  // the clock's first reading gives no time
    // 35 ms hold three whole steps of 10, so the child runs three times in one update, with
    // iterations 0 to 2 and times 10, 20 and 30.
    advanceEngineTime(35);
    a->update(UpdateState());
    ASSERT_EQ(child->steps.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(child->steps[i].iteration, i);
        EXPECT_EQ(child->steps[i].dt, 10);
        EXPECT_EQ(child->steps[i].time, 10 * (i + 1));
    }
    // The 5 ms that fill no step are kept for a later update: 35 accumulated less 30 handed out.
    EXPECT_DOUBLE_EQ(clock->getAccumulatedTime() - clock->getTimeExact(), 5.0);
}

TEST(ActorUpdate, PausedClockSkipsTheWholeSubtree) {
    intrusive_ptr<StepActor> a(new StepActor());
    intrusive_ptr<StepActor> child(new StepActor());
    a->addChild(child);
    int callbacks = 0;
    a->setUpdateCallback(UpdateCallback::fromFunction([&](const UpdateState&) { ++callbacks; }));
    spClock clock(new Clock());
    a->setClock(clock);
    a->update(UpdateState());
    // The pause comes before the time moves, so the 50 ms fall wholly inside it. The empty records
    // below cover the update before the pause too: a reading that gives no time runs neither the
    // callback nor doUpdate, for the actor or its child.
    clock->pause();
    advanceEngineTime(50);
    a->update(UpdateState());
    EXPECT_TRUE(a->steps.empty());
    EXPECT_TRUE(child->steps.empty());
    EXPECT_EQ(callbacks, 0);
}

TEST(ActorUpdate, TweensAdvanceByEveryFixedStepOfTheFrame) {
    spActor a(new Actor());
    intrusive_ptr<TweenT<ActorX>> tween(new TweenT<ActorX>(100.0f));
    tween->init(100);
    a->addTween(tween);
    spClock clock(new Clock());
    clock->setFixedStep(10);
    a->setClock(clock);
    scene_test::nextFrame();
    a->update(UpdateState());
    scene_test::nextFrame();
    advanceEngineTime(30);
    a->update(UpdateState());
    // Three steps of 10 ms out of 100 take x to 30 of 100. A tween that moved just once per frame
    // would stand at 10.
    EXPECT_NEAR(a->getX(), 30.0f, 1e-3f);
}

TEST(ActorUpdate, CallbackRunsBeforeDoUpdateWithTheSameState) {
    std::vector<std::string> log;
    intrusive_ptr<StepActor> a(new StepActor(&log, "doUpdate"));
    // The callback and doUpdate write to the same log, so its order shows which of them ran first.
    // Both captures refer to locals, which live until the test ends.
    a->setUpdateCallback(UpdateCallback::fromFunction([&](const UpdateState& s) {
        EXPECT_EQ(s.dt, 16);
        log.push_back("callback");
    }));
    a->update(scene_test::step(16));
    EXPECT_EQ(log, (std::vector<std::string>{"callback", "doUpdate"}));
}

// ---- render walk ----

namespace {

struct Drawn {
    std::string tag;
    AffineTransform transform;
    int alpha;
};

class DrawActor : public Actor {
public:
    DrawActor(std::vector<Drawn>* log, std::string tag) : _log(log), _tag(std::move(tag)) {}
    // Only notes the state it is given and draws nothing, so the render walk can be checked from
    // the transforms and alphas alone. Log order is draw order.
    void doRender(const RenderState& state) override { _log->push_back({_tag, state.transform, state.alpha}); }

private:
    std::vector<Drawn>* _log;
    std::string _tag;
};

spActor drawActor(std::vector<Drawn>* log, const std::string& tag, float x, float y, float w = 10, float h = 10) {
    spActor a(new DrawActor(log, tag));
    a->setPosition(x, y);
    a->setSize(w, h);
    return a;
}

// Counts the actors it is handed, then draws them as the base material does.
class CountingMaterial : public Material {
public:
    int renders = 0;
    // The call to the base does the drawing. Without it an actor would be counted but would leave
    // no entry in the draw log.
    void render(Actor* actor, const ActorRenderState& parent) override {
        ++renders;
        Material::render(actor, parent);
    }
};

// The state keeps the two pointers and owns neither, so the material and the clip must live until
// the render call returns.
RenderState rootState(Material* material, const RectF* clip) {
    RenderState s;
    s.material = material;
    s.clip = clip;
    return s;
}

}  // namespace

TEST(ActorRender, TransformsAndAlphaCombineDownTheTree) {
    std::vector<Drawn> log;
    Material material;
    const RectF clip(0, 0, 1000, 1000);
    spActor root = drawActor(&log, "root", 100, 0);
    root->setAlpha(128);
    spActor scaled = drawActor(&log, "scaled", 10, 10);
    scaled->setScale(2);
    scaled->setAlpha(128);
    spActor inner = drawActor(&log, "inner", 5, 0);
    root->addChild(scaled);
    scaled->addChild(inner);
    root->render(rootState(&material, &clip));

    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].transform, AffineTransform(1, 0, 0, 1, 100, 0));
    EXPECT_EQ(log[0].alpha, 128);
    // The parent's offset is added to the actor's own: 100 + 10 = 110. The child's offset of 5 is
    // scaled by 2 first, so it lands at 110 + 2 * 5 = 120.
    EXPECT_EQ(log[1].transform, AffineTransform(2, 0, 0, 2, 110, 10));
    // Alphas multiply as fractions of 255 and are cut to whole numbers: 128 * 128 / 255 = 64. The
    // fully opaque child keeps that 64.
    EXPECT_EQ(log[1].alpha, 64);
    EXPECT_EQ(log[2].transform, AffineTransform(2, 0, 0, 2, 120, 10));
    EXPECT_EQ(log[2].alpha, 64);
}

TEST(ActorRender, InvisibleTransparentAndCulledSubtreesAreSkipped) {
    std::vector<Drawn> log;
    Material material;
    const RectF clip(0, 0, 100, 100);
    spActor root = drawActor(&log, "root", 0, 0);
    root->setAlpha(1);
    spActor faint = drawActor(&log, "faint", 0, 0);
    faint->setAlpha(254);  // 1 * 254 / 255 = 0
    spActor hidden = drawActor(&log, "hidden", 0, 0);
    hidden->setVisible(false);
    root->addChild(faint);
    root->addChild(hidden);
    // This child is visible itself; it is left out because the walk does not go below a hidden
    // parent.
    hidden->addChild(drawActor(&log, "underHidden", 0, 0));
    root->render(rootState(&material, &clip));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].tag, "root");

    log.clear();
    spActor world = drawActor(&log, "world", 0, 0);
    spActor outside = drawActor(&log, "outside", 150, 10);
    outside->setCull(true);
    spActor edge = drawActor(&log, "edge", 100, 10);  // touches the clip's right edge only
    edge->setCull(true);
    // Turned by 45 degrees its left corner reaches into the clip, though the
    // two corners (0, 0) and (20, 20) both land at x 110.
    spActor rotatedIn = drawActor(&log, "rotatedIn", 110, 50, 20, 20);
    // The corner (0, 20) turns to x 110 - 20 * sin 45° = 95.9 and y 50 + 14.1 = 64.1, inside the
    // clip. A bounding box made from two opposite corners would miss it and cull the actor.
    rotatedIn->setRotation(0.785398f);
    rotatedIn->setCull(true);
    for (const spActor& a : {outside, edge, rotatedIn})
        world->addChild(a);
    world->render(rootState(&material, &clip));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].tag, "world");
    EXPECT_EQ(log[1].tag, "rotatedIn");
}

TEST(ActorRender, OwnMaterialIsHandedDownToTheSubtree) {
    std::vector<Drawn> log;
    Material base;
    CountingMaterial own;
    const RectF clip(0, 0, 100, 100);
    spActor root = drawActor(&log, "root", 0, 0);
    spActor mid = drawActor(&log, "mid", 0, 0);
    mid->setMaterial(&own);
    root->addChild(mid);
    mid->addChild(drawActor(&log, "leaf", 0, 0));
    root->render(rootState(&base, &clip));
    // `mid` and its leaf go through the own material and the root through the base one, yet all
    // three are drawn.
    EXPECT_EQ(own.renders, 2);
    EXPECT_EQ(log.size(), 3u);
}

TEST(ActorRender, CalcRenderStateDoesNotDraw) {
    std::vector<Drawn> log;
    spActor a = drawActor(&log, "a", 3, 4);
    RenderState parent, child;
    // The result comes first and the parent state second. The parent has had no material or clip
    // set, so the calculation has to do without both.
    EXPECT_TRUE(a->calcRenderState(child, parent));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(child.transform, AffineTransform(1, 0, 0, 1, 3, 4));
}

namespace {
class RecordingMaterial : public Material {
public:
    std::vector<std::string>* log;
    std::string name;
    RecordingMaterial(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void apply(Material* previous) override { log->push_back("apply " + name); }
    void finish() override { log->push_back("finish " + name); }
};
}  // namespace

TEST(MaterialSwitch, SetCurrentFinishesTheOldAndAppliesTheNewOnce) {
    std::vector<std::string> log;
    RecordingMaterial a(&log, "a"), b(&log, "b");
    Material::setCurrent(&a);
    // Setting the material that is already current adds nothing to the log; the same holds for the
    // second null below. Ending on null also keeps the static pointer off these two locals.
    Material::setCurrent(&a);
    Material::setCurrent(&b);
    Material::setCurrent(nullptr);
    Material::setCurrent(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"apply a", "finish a", "apply b", "finish b"}));
    EXPECT_EQ(Material::getCurrent(), nullptr);
}

TEST(MaterialSwitch, DeletingTheCurrentMaterialClearsItWithoutFinishing) {
    std::vector<std::string> log;
    {
        // The block ends the material's life while it is both current and standard, and both
        // static pointers must then read null. The log is declared outside so that it can be read
        // afterwards.
        RecordingMaterial a(&log, "a");
        Material::setCurrent(&a);
        Material::setStandard(&a);
    }
    EXPECT_EQ(Material::getCurrent(), nullptr);
    EXPECT_EQ(Material::getStandard(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"apply a"}));
}
