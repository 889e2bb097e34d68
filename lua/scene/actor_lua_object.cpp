// The attached Lua value of an actor and its enabled state (LuaObject), and
// the members that read and write them.
//
// A LuaObject belongs to the binding of the world whose state holds its
// value. The binding's teardown releases every value before the state
// closes; an actor that outlives the world (the global stage) keeps its
// object without owner, and the next world that touches it adopts it.
#include "engine/scene/event.h"
#include "engine/scene/stage.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/actor_lua_members.h"

namespace lua::scene {
namespace {

// A state change of the actor itself: at the target, not bubbling.
void dispatchStateChange(engine::Actor* actor, int eventId) {
    engine::Event changed(eventId, false);
    changed.phase = engine::Event::kPhaseTarget;
    actor->dispatchEvent(&changed);
}

}  // namespace

LuaObject::LuaObject(ActorClass* ownerBinding) : owner(ownerBinding) {
    if (owner)
        owner->attachedObjects.insert(this);
}

LuaObject::~LuaObject() {
    if (owner)
        owner->attachedObjects.erase(this);
    releaseValue();
}

LuaObject* LuaObject::of(const engine::Actor* actor) { return dynamic_cast<LuaObject*>(actor->getLuaObject()); }

LuaObject* LuaObject::obtain(engine::Actor* actor, ActorClass* ownerBinding) {
    LuaObject* object = of(actor);
    if (!object) {
        engine::intrusive_ptr<LuaObject> made(new LuaObject(ownerBinding));
        actor->setLuaObject(made.get());
        return made.get();
    }
    if (object->owner != ownerBinding) {
        // Its old value lives in another world's state: released there while
        // that state is still open, so that the new owner's teardown never
        // has to reach into a foreign state.
        object->releaseValue();
        if (object->owner)
            object->owner->attachedObjects.erase(object);
        object->owner = ownerBinding;
        if (ownerBinding)
            ownerBinding->attachedObjects.insert(object);
    }
    return object;
}

void LuaObject::setValue(lua_State* L, int index) {
    releaseValue();
    value = LuaIntf::LuaRef::fromStack(L, index);
}

void LuaObject::pushValue(lua_State* L) const { value.pushTo(L); }

void LuaObject::releaseValue() { value.release(); }

void LuaObject::disown() {
    releaseValue();
    owner = nullptr;
}

bool inheritedEnabledState(const engine::Actor* actor, bool* enabled) {
    for (const engine::Actor* up = actor->getParent(); up; up = up->getParent()) {
        if (dynamic_cast<const engine::Stage*>(up)) {
            *enabled = true;
            return true;
        }
        const LuaObject* object = LuaObject::of(up);
        if (object && !object->absEnabled()) {
            *enabled = false;
            return true;
        }
    }
    return false;
}

void updateAbsEnabled(engine::Actor* actor, bool parentEnabled) {
    engine::spActor keep(actor);
    bool passOn = parentEnabled;
    if (engine::intrusive_ptr<LuaObject> object = LuaObject::of(actor)) {
        const bool next = parentEnabled && object->enabled();
        const bool computed = (object->flags & LuaObject::flag_absComputed) != 0;
        if (computed && object->absEnabled() == next)
            return;
        object->flags = static_cast<uint8_t>((object->flags & ~LuaObject::flag_absEnabled) |
                                             (next ? LuaObject::flag_absEnabled : 0) | LuaObject::flag_absComputed);
        dispatchStateChange(actor, kAbsEnabledChanged);
        passOn = next;
    }
    // The handlers of the event may move any actor anywhere: a child that
    // has left meanwhile no longer inherits this actor's state.
    for (const engine::spActor& child : actor->getChildrenSnapshot()) {
        if (child->getParent() == actor)
            updateAbsEnabled(child.get(), passOn);
    }
}

void bindActorAttachedValue(ActorLuaClass& c, ActorClass* binding) {
    c.addFunction("setObj", [binding](lua_State* L) -> int {
        engine::Actor* a = actorArgument(L, 1);
        LuaObject::obtain(a, binding)->setValue(L, 2);
        return returnSelf(L);
    });
    c.addFunction("getObj", [binding](lua_State* L) -> int {
        engine::Actor* a = actorArgument(L, 1);
        // A value stored by another world lives in that world's state: it
        // cannot be moved into this one, and this world never stored it.
        const LuaObject* object = LuaObject::of(a);
        if (object && object->owner == binding)
            object->pushValue(L);
        else
            lua_pushnil(L);
        return 1;
    });
    c.addFunction("setEnabled", [binding](lua_State* L) -> int {
        engine::spActor a(actorArgument(L, 1));
        const bool enabled = lua_toboolean(L, 2) != 0;
        LuaObject* object = LuaObject::obtain(a.get(), binding);
        if (object->enabled() == enabled)
            return returnSelf(L);
        object->flags = static_cast<uint8_t>((object->flags & ~LuaObject::flag_enabled) |
                                             (enabled ? LuaObject::flag_enabled : 0));
        a->setTouchEnabled(enabled, enabled);
        // Its own state changed, on the stage or off it; the absolute state
        // (and its event) follows only where the actor's ancestry decides it.
        dispatchStateChange(a.get(), kEnabledChanged);
        bool inherited = true;
        if (inheritedEnabledState(a.get(), &inherited))
            updateAbsEnabled(a.get(), inherited);
        return returnSelf(L);
    });
    c.addFunction("getEnabled", [](engine::Actor* a) {
        const LuaObject* object = LuaObject::of(a);
        return object ? object->enabled() : true;
    });
    c.addFunction("isAbsEnabled", [](engine::Actor* a) {
        const LuaObject* object = LuaObject::of(a);
        return object ? object->absEnabled() : true;
    });
}

void refuseAsChild(lua_State* L, const engine::Actor* child, const engine::Actor* parent, const char* operation) {
    if (!parent || !child)
        return;
    if (child->isDescendant(parent))
        luaL_error(L, "%s: can't add an actor to itself or to its own subtree", operation);
    if (!parent->hasRoomFor(child))
        luaL_error(L, "%s: the actor tree would be deeper than %d levels", operation, engine::Actor::kMaxTreeLevels);
}

}  // namespace lua::scene
