// oxy.Actor: the binding object (the world's listener owner and the set of
// attached values it must release), the class with its construction and
// tree members, and the registration. The other members are bound by the
// actor_lua_* units.
#include <stdexcept>

#include "engine/scene/stage.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/actor_lua_members.h"
#include "lua/world/lua_context.h"

namespace lua::scene {
namespace {

// setParent(parent, options): see the class's comment on tree moves.
int setParent(lua_State* L) {
    // Counted references to the actor, and below to the new parent, are held for the length of the
    // move, so neither object can go away while the tree is being relinked.
    engine::spActor self(actorArgument(L, 1));
    engine::Actor* parent = lua_isnoneornil(L, 2) ? nullptr : actorArgument(L, 2);
    const bool hasOptions = !lua_isnoneornil(L, 3);
    if (hasOptions)
        luaL_checktype(L, 3, LUA_TTABLE);
    // Naming the present parent changes nothing, savePos included, though options of a wrong type
    // have already raised an error.
    if (parent == self->getParent())
        return returnSelf(L);
    // The check runs before the first change, so a refused move leaves the actor where it was.
    refuseAsChild(L, self.get(), parent, "setParent");

    if (!parent) {
        self->detach();
    } else {
        engine::spActor keepParent(parent);
        if (hasOptions) {
            lua_getfield(L, 3, "savePos");
            const bool savePos = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            if (savePos) {
                // This must run before addChild, while getParent still gives the old parent. With
                // unscaled, unrotated parents whose origins lie at global (100, 50) and (30, 20),
                // a position of (10, 10) becomes global (110, 60) and then (80, 40). An actor
                // without a parent has its position taken as global. Only the position is
                // converted, not rotation or scale.
                engine::Vector2 point = self->getPosition();
                if (engine::Actor* current = self->getParent())
                    point = current->local2global(point);
                self->setPosition(parent->global2local(point));
            }
        }
        parent->addChild(self.get());
    }

    // The enabled state an actor inherits depends on its place in the tree, so it is asked for
    // only after the detach or addChild.
    bool enabled = true;
    if (inheritedEnabledState(self.get(), &enabled))
        updateAbsEnabled(self.get(), enabled);
    return returnSelf(L);
}

}  // namespace

void ActorClass::init() {
    using namespace engine;
    using lua::events::OxyEventDispatcher;
    // The dispatcher has to be found before buildClass, because the addOn... methods capture this
    // pointer by value when they are bound. Setting the field later would not reach them.
    eventDispatcher = context ? context->findClassAs<OxyEventDispatcher>(OxyEventDispatcher::className()) : nullptr;
    if (!eventDispatcher)
        throw std::logic_error("Actor: the world has no EventDispatcher binding");
    buildClass();
}

void ActorClass::buildClass() {
    using namespace engine;
    LuaIntf::Module oxy = LuaIntf::LuaBinding(state).beginModule("oxy");
    ActorLuaClass c = oxy.beginExtendClass<Actor, TweensHolder>("Actor");
    c.addConstructor([](lua_State* L) -> int {
        spActor actor(new Actor());
        // Lua takes its own reference here; the local one ends with the function, leaving Lua as
        // the new actor's holder.
        LuaIntf::pushObjectPointer(L, actor.get());
        return 1;
    });
    c.addFunction("getParent", [](Actor* a) { return a->getParent(); });
    c.addFunction("setParent", &setParent);
    bindActorGeometry(c);
    bindActorEvents(c, eventDispatcher);
    bindActorAttachedValue(c, this);
    bindActorTweens(c);
    c.addChained("clean", [](Actor* a) { a->clean(); });
    c.addChained("destroy", [](Actor* a) {
        // Detaching may drop the parent's reference, so this one keeps the actor alive until both
        // calls are done.
        spActor keep(a);
        a->destroy();
        a->detach();
    });
    c.addChained("clearChilds", [](Actor* a) {
        spActor keep(a);
        a->removeChildren();
    });
    bindActorSpaces(c);
    c.addFunction("getFirstChild", [](lua_State* L) { return pushActorOrNothing(L, actorArgument(L, 1)->getFirstChild()); });
    c.addFunction("getLastChild", [](lua_State* L) { return pushActorOrNothing(L, actorArgument(L, 1)->getLastChild()); });
    c.addFunction("getNextSibling", [](lua_State* L) { return pushActorOrNothing(L, actorArgument(L, 1)->getNextSibling()); });
    c.addFunction("getPrevSibling", [](lua_State* L) { return pushActorOrNothing(L, actorArgument(L, 1)->getPrevSibling()); });
    c.addFunction("getChild", [](lua_State* L) {
        Actor* a = actorArgument(L, 1);
        const std::string name = LuaIntf::LuaValue<std::string>::get(L, 2);
        return pushActorOrNothing(L, a->getChild(name, ReportError));
    });
    c.addFunction("getDescendant", [](lua_State* L) {
        Actor* a = actorArgument(L, 1);
        const std::string name = LuaIntf::LuaValue<std::string>::get(L, 2);
        return pushActorOrNothing(L, a->getDescendant(name, ReportError));
    });
    c.endClass();
}

void ActorClass::teardown() {
    using namespace engine;
    // The Lua state closes after this: no attached value may outlive it, and
    // actors that outlive the world (the global stage) must not point here.
    auto objects = std::move(attachedObjects);
    // The loop walks a local set, so changes to the member during disown cannot upset it. The
    // clear makes the moved-from set surely empty, and the second run from the destructor then
    // finds nothing to do.
    attachedObjects.clear();
    for (LuaObject* object : objects)
        object->disown();
}

}  // namespace lua::scene
