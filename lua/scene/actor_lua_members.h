#pragma once
// The member groups of oxy.Actor, each bound by its own unit into the class
// that ActorClass::init opens.
#include "engine/scene/actor.h"
#include "lua/kit/lua_kit.h"

namespace lua::events {
class OxyEventDispatcher;
}

namespace lua::scene {

class ActorClass;

using ActorLuaClass = LuaIntf::Class<engine::Actor>;

// "NEOM" and "LOEN", lowest byte first: the absolute-enabled state and the
// actor's own enabled state changed (setEnabled, setParent).
constexpr int kAbsEnabledChanged = 0x4E454F4D;
constexpr int kEnabledChanged = 0x4E454F4C;

// Position, size, anchor, rotation, scale, alpha, priority, name, flags.
void bindActorGeometry(ActorLuaClass& c);
// The addOn... listener methods.
void bindActorEvents(ActorLuaClass& c, lua::events::OxyEventDispatcher* owner);
// setObj, getObj, setEnabled, getEnabled, isAbsEnabled.
void bindActorAttachedValue(ActorLuaClass& c, ActorClass* binding);
// Tween methods and the static tween factories.
void bindActorTweens(ActorLuaClass& c);
// Clock, shader, transforms and point conversions.
void bindActorSpaces(ActorLuaClass& c);

// Pushes the actor, or nothing for null (the getters that "return no value").
inline int pushActorOrNothing(lua_State* L, engine::Actor* actor) {
    if (!actor)
        return 0;
    LuaIntf::pushObjectPointer(L, actor);
    return 1;
}

// The absolute-enabled state the actor's ancestors give it: the walk from
// its parent upward ends at the stage (enabled) or at an ancestor whose
// attached object is absolutely disabled. False when the walk runs out of
// ancestors (the actor is not under a stage): then nothing is to be updated.
bool inheritedEnabledState(const engine::Actor* actor, bool* enabled);
// Recomputes the absolute-enabled bits of the subtree and dispatches the
// change event on each actor whose bit changed.
void updateAbsEnabled(engine::Actor* actor, bool parentEnabled);

}  // namespace lua::scene
