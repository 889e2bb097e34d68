// The test binding "scenetest": what the scene scripts drive from outside
// Lua. An engine update step for a subtree, a global stage to make and drop,
// events sent by the engine, reference counts, and actor classes of the test
// itself: one the Lua API does not know (it must arrive as oxy.Actor) and a
// bound chain below oxy.Actor (it must arrive as its most derived class).
#include "engine/scene/actor.h"
#include "engine/scene/actor_tweens.h"
#include "engine/scene/event.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/lua_class_registry.h"
#include "tests/support/actor_class_chain.h"
#include "tests/support/actor_frame.h"

namespace scene_test {

// No binding of its own; counts its live instances.
class UnboundActor : public engine::Actor {
public:
    UnboundActor() { ++live; }
    ~UnboundActor() override { --live; }
    static inline int live = 0;
};

using test_support::LevelOne;

namespace {

int gTime = 0;

struct LevelOneName {
    static constexpr const char* name = "LevelOne";
};
// An x tween that only fits LevelOne actors.
using LevelOneTween = lua::events::CheckedTween<engine::TweenX, LevelOne, LevelOneName>;

void runUpdate(engine::Actor* actor, int dt) {
    gTime += dt;
    test_support::runActorFrame(actor, gTime, dt);
}

void sendEvent(engine::Actor* actor, int type) {
    engine::intrusive_ptr<engine::Actor> keep(actor);
    if (type >= engine::event_ids::CLICK && type <= engine::event_ids::WHEEL_DOWN) {
        engine::TouchEvent event(type, false);
        event.phase = engine::Event::kPhaseTarget;
        actor->dispatchEvent(&event);
    } else {
        engine::Event event(type, false);
        event.phase = engine::Event::kPhaseTarget;
        actor->dispatchEvent(&event);
    }
}

}  // namespace

class SceneTestKit : public luaUnit::BaseLuaClass {
public:
    void init() override {
        LuaIntf::LuaBinding binding(state);
        LuaIntf::Module module = binding.beginModule("scenetest");
        module.addFunction("update", [](engine::Actor* a, int dt) { runUpdate(a, dt); })
            .addFunction("send", [](engine::Actor* a, int type) { sendEvent(a, type); })
            .addFunction("makeGlobalStage",
                         [] {
                             engine::Stage::setInstance(new engine::Stage(false));
                             return engine::Stage::instance().get();
                         })
            .addFunction("dropGlobalStage", [] { engine::Stage::setInstance(nullptr); })
            .addFunction("refs", [](engine::Actor* a) { return a->getRefCounter(); })
            .addFunction("countTweens", [](engine::Actor* a) { return a->countTweens(); })
            .addFunction("liveUnbound", [] { return UnboundActor::live; })
            .addFunction("unbound", [] { return engine::intrusive_ptr<engine::Actor>(new UnboundActor()); })
            .addFunction("levelOneTween",
                         [](float x) {
                             engine::intrusive_ptr<engine::Tween> t(new LevelOneTween(x));
                             t->init(100);
                             return t;
                         })
            .addFunction("listeners", [](engine::Actor* a) { return a->getListenersCount(); })
            .addFunction("changeMask", [](engine::Actor* a) { return static_cast<int>(a->getChangeMask()); })
            .addFunction("touchChildren", [](engine::Actor* a) { return a->getTouchChildrenEnabled(); });
        test_support::bindActorClassChain(module);
    }
};

void registerSceneTestKit(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<SceneTestKit>("SceneTest", "Stage", luaUnit::kMainWorldMask);
}

}  // namespace scene_test
