// oxy.SpineActor: the skeleton actor, keeping the Lua wrappers of the
// skeleton and the state it shows alive while it shows them.
#include <memory>

#include "engine/spine/spine_actor.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"
#include "lua/spine/spine_classes.h"
#include "lua/spine/spine_wrappers.h"

namespace lua::spine {
namespace {

// The engine actor is handed bare pointers taken out of the two wrappers, so the shared pointers
// kept here must be changed together with them.
class LuaSpineActor : public oxspine::SpineActor {
public:
    // The base destructor runs after the members of this class are gone; without this body it
    // would start while still pointing at deleted objects.
    ~LuaSpineActor() override {
        // The state goes before the skeleton; both after the actor stops pointing at them.
        setAnimationState(nullptr);
        setSkeleton(nullptr);
        animationState.reset();
        skeleton.reset();
    }
    std::shared_ptr<LuaSpineSkeleton> skeleton;
    std::shared_ptr<LuaSpineAnimationState> animationState;
};

constexpr const char* kOtherData = "the skeleton and the animation state are built over different skeleton data";

int setSkeleton(lua_State* L) {
    auto* actor = LuaIntf::CppObject::fetch<LuaSpineActor>(L, 1);
    auto skeleton = LuaIntf::fetchShared<LuaSpineSkeleton>(L, 2);
    // The actor judges the new skeleton before anything is stored, so on a refusal the error
    // leaves the wrapper field as it was.
    if (!actor->setSkeleton(skeleton->skeleton.get()))
        luaL_error(L, "%s", kOtherData);
    // Replacing the field can delete the previous skeleton, so it has to come after the actor has
    // taken the new one.
    actor->skeleton = std::move(skeleton);
    return lua::scene::returnSelf(L);
}

// Keeps the order of setSkeleton: the actor accepts the new state first, then the field lets go of
// the old one.
int setAnimationState(lua_State* L) {
    auto* actor = LuaIntf::CppObject::fetch<LuaSpineActor>(L, 1);
    auto state = LuaIntf::fetchShared<LuaSpineAnimationState>(L, 2);
    if (!actor->setAnimationState(state->state.get()))
        luaL_error(L, "%s", kOtherData);
    actor->animationState = std::move(state);
    return lua::scene::returnSelf(L);
}

}  // namespace

void SpineActorClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<LuaSpineActor, engine::Actor>("SpineActor")
        .addConstructor([] { return engine::intrusive_ptr<LuaSpineActor>(new LuaSpineActor()); })
        .addFunction("setSkeleton", &setSkeleton)
        .addFunction("getSkeleton", [](LuaSpineActor* a) { return a->skeleton; })
        .addFunction("setAnimationState", &setAnimationState)
        .addFunction("getAnimationState", [](LuaSpineActor* a) { return a->animationState; })
        .endClass()
        .endModule();
}

}  // namespace lua::spine
