/*
 * Gives scripts the oxy.EventDispatcher class and keeps the Lua listeners registered through this
 * owner. Adding and removing a listener go through the owner's table, while dispatchEvent builds
 * an engine event of the kind its id calls for and delivers it before returning. init restarts the
 * id counter and opens the table before registering the class; teardown removes the listeners and
 * closes the table.
 */
#include "lua/events/event_dispatcher_lua.h"

#include "engine/platform/key_event.h"
#include "engine/scene/event.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/touch_event.h"
#include "lua/world/bind_module.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"

namespace lua::events {
namespace {

using LuaIntf::LuaRef;

engine::EventDispatcher* self(lua_State* L) { return LuaIntf::CppObject::fetch<engine::EventDispatcher>(L, 1); }

// Keeps the low 32 bits, so an id above 2147483647 is accepted and becomes negative: 4294967295 is
// stored as -1. removeEvents converts its type the same way, so both name the same listeners.
int checkEventId(lua_State* L, int index) { return static_cast<int>(static_cast<uint32_t>(luaL_checkinteger(L, index))); }

// The event lives in the caller's frame and is gone once the dispatch returns.
void dispatchAtTarget(engine::EventDispatcher* receiver, engine::Event& event) {
    event.phase = engine::Event::kPhaseTarget;
    event.currentTarget = receiver;
    receiver->dispatchEvent(&event);
}

// A plain event, except for the ids whose listeners read a kind of event:
// a key id sends a key event, which a script's carries without SDL data
// (its getters say so); a pointer id sends a touch event of the first
// pointer at (0, 0), not hit-tested, so a widget's own pointer handling
// reads what it expects.
void dispatchScriptEvent(engine::EventDispatcher* receiver, int eventId) {
    if (eventId == engine::event_ids::KEY_DOWN || eventId == engine::event_ids::KEY_UP) {
        engine::platform::KeyEvent event(eventId, nullptr);
        dispatchAtTarget(receiver, event);
        return;
    }
    if (engine::TouchEvent::isTouchEvent(eventId)) {
        engine::TouchEvent event(eventId, false);
        dispatchAtTarget(receiver, event);
        return;
    }
    engine::Event event(eventId);
    dispatchAtTarget(receiver, event);
}

}  // namespace

void OxyEventDispatcher::init() {
    // Each init starts the count afresh, so ids from makeEventID are unique only within one world.
    nextEventId = kFirstScriptEventId;
    openListeners(context, state);
    OxyEventDispatcher* owner = this;

    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<engine::EventDispatcher>("EventDispatcher")
        .addConstructor([] { return engine::intrusive_ptr<engine::EventDispatcher>(new engine::EventDispatcher()); })
        .addFunction("addEvent",
                     [owner](lua_State* L) -> int {
                         engine::EventDispatcher* receiver = self(L);
                         const int id = checkEventId(L, 2);
                         // The handler is at index 3 and its data at 4. Two values go back to the
                         // script: the dispatcher and the listener id, which removeEvent accepts.
                         return owner->setTouchEvent(id, receiver, L, 3);
                     })
        .addFunction("removeEvent",
                     [owner](lua_State* L) -> int {
                         engine::EventDispatcher* receiver = self(L);
                         // Index 2 is a listener id or the handler function. For a function, the
                         // data at index 3 must be equal as well, and every matching listener of
                         // this dispatcher is removed.
                         return owner->removeTouchEvent(receiver, L, LuaRef::fromStack(L, 2), LuaRef::fromStack(L, 3));
                     })
        .addFunction("removeEvents",
                     [](engine::EventDispatcher* receiver, lua_Integer type) {
                         // The result is the drop in the dispatcher's listener count: 5 before and
                         // 3 after give 2. The owner's table needs no call here, since a Lua
                         // listener's record erases its own entry when it is destroyed.
                         const int before = receiver->getListenersCount();
                         receiver->removeEventListenersByType(static_cast<int>(static_cast<uint32_t>(type)));
                         return before - receiver->getListenersCount();
                     })
        .addFunction("dispatchEvent",
                     [](lua_State* L) -> int {
                         // Holds a reference for the whole dispatch, because a listener may drop
                         // the others.
                         engine::intrusive_ptr<engine::EventDispatcher> receiver(self(L));
                         dispatchScriptEvent(receiver.get(), checkEventId(L, 2));
                         lua_pushvalue(L, 1);
                         return 1;
                     })
        .addChained("setName", [](engine::EventDispatcher* receiver, const std::string& name) { receiver->setName(name); })
        .addStaticFunction("makeEventID", [owner] { return static_cast<lua_Integer>(owner->makeEventId()); })
        .endClass()
        .endModule();
}

// Listeners must go while the Lua state is still open, so that their records can release their
// references to handlers and data. Afterwards setTouchEvent throws, and a record that a running
// dispatch still holds does nothing when invoked.
void OxyEventDispatcher::teardown() { closeListeners(); }

}  // namespace lua::events
