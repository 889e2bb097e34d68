/*
 * Gives scripts the engine's sliding actor, with calls to set its content, lock it and control its
 * movement. New content passes through the checks shared with the other actor bindings before the
 * engine object is touched, while the remaining calls forward directly to that object.
 */
#include "lua/scene/sliding_actor_lua.h"

#include "engine/scene/actors/sliding_actor.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/actor_lua.h"

namespace lua::scene {

namespace {

// setContent(actor): the argument is checked before the old content goes.
int setContent(lua_State* L) {
    auto* self = LuaIntf::CppObject::fetch<engine::SlidingActor>(L, 1);
    // The counted pointer keeps the new content alive while the old one is replaced, whatever the
    // Lua collector does meanwhile.
    engine::spActor content(actorArgument(L, 2));
    // The check is made against the inner clip actor, not the sliding actor itself, and has to
    // come before setContent replaces anything.
    refuseAsChild(L, content.get(), self->getClip().get(), "setContent");
    self->setContent(content);
    return returnSelf(L);
}

int getContent(lua_State* L) {
    auto* self = LuaIntf::CppObject::fetch<engine::SlidingActor>(L, 1);
    // Hands out the content actor itself, not a copy, so changes made through the result show in
    // the window.
    LuaIntf::pushObjectPointer(L, self->getContent().get());
    return 1;
}

}  // namespace

void SlidingActorClass::init() {
    using engine::SlidingActor;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<SlidingActor, engine::Actor>("SlidingActor")
        .addConstructor([](lua_State* L) -> int {
            // No arguments are read; content is given later through setContent. The local pointer
            // holds the actor until the Lua value has its own reference.
            engine::spSlidingActor actor(new SlidingActor());
            LuaIntf::pushObjectPointer(L, actor.get());
            return 1;
        })
        // The event ids for addEvent: inertia begins, steps, ends.
        .addConstant("BEGIN", static_cast<lua_Integer>(SlidingActor::SlidingEvent::BEGIN))
        .addConstant("SLIDING", static_cast<lua_Integer>(SlidingActor::SlidingEvent::SLIDING))
        .addConstant("END", static_cast<lua_Integer>(SlidingActor::SlidingEvent::END))
        .addFunction("setContent", &setContent)
        .addFunction("getContent", &getContent)
        .addChained("removeContent", [](SlidingActor* s) { s->removeContent(); })
        .addChained("snap", [](SlidingActor* s) { s->snap(); })
        .addChained("stop", [](SlidingActor* s) { s->stop(); })
        .addChained("setLocked", [](SlidingActor* s, bool locked) { s->setLocked(locked); })
        .addFunction("isLocked", [](SlidingActor* s) { return s->isLocked(); })
        .addFunction("isSliding", [](SlidingActor* s) { return s->isSliding(); })
        .addChained("setTouchThreshold", [](SlidingActor* s, float pixels) { s->setTouchThreshold(pixels); })
        .endClass();
}

}  // namespace lua::scene
