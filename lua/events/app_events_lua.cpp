/*
 * Turns the host's window and frame notifications into engine events and sends them to one
 * dispatcher, which scripts reach through oxy.getAppEvents. init opens the listener table and
 * registers the classes. After that each notification builds its event on the C++ stack and passes
 * it to fire, which delivers it before returning, so the event must not be kept by a listener. The
 * frame update also measures its own time step and then releases listeners on ended tweens.
 * teardown ends the listeners first and the dispatcher after them.
 */
#include "lua/events/app_events_lua.h"

#include <tuple>

#include "lua/events/event_dispatcher_lua.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/bind_module.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"

namespace lua::events {

using LuaIntf::LuaRef;

void OxyAppEvents::init() {
    // setTouchEvent throws while the table is closed, so it is opened before scripts can get at
    // the add functions.
    openListeners(context, state);
    OxyAppEvents* owner = this;

    // Makes one Lua function per event id. The handler is read at stack index 2 and its data at 3,
    // and the record goes into this owner's table, so teardown finds it.
    auto adder = [owner](int eventId) {
        return [owner, eventId](lua_State* L) -> int {
            AppEvents* events = LuaIntf::CppObject::fetch<AppEvents>(L, 1);
            return owner->setTouchEvent(eventId, events, L, 2);
        };
    };

    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<AppEvents>("AppEvents")
        .addFunction("addOnUpdate", adder(AppEvents::UPDATE))
        .addFunction("addOnMinimize", adder(AppEvents::MINIMIZE))
        .addFunction("addOnRestore", adder(AppEvents::RESTORE))
        .addFunction("addOnMove", adder(AppEvents::MOVE))
        .addFunction("addOnResize", adder(AppEvents::RESIZE))
        .addFunction("removeEvent",
                     [owner](lua_State* L) -> int {
                         AppEvents* events = LuaIntf::CppObject::fetch<AppEvents>(L, 1);
                         return owner->removeTouchEvent(events, L, LuaRef::fromStack(L, 2), LuaRef::fromStack(L, 3));
                     })
        .endClass()
        .beginExtendClass<UpdateEvent, engine::Event>("UpdateEvent")
        .addFunction("getDt", [](const UpdateEvent* e) { return static_cast<double>(e->step) / 1000.0; })
        .addFunction("getStepMS", [](const UpdateEvent* e) { return e->step; })
        .endClass()
        .beginExtendClass<WindowMoveEvent, engine::Event>("WindowMoveEvent")
        .addFunction("getWindowPosition", [](const WindowMoveEvent* e) { return std::make_tuple(e->x, e->y); })
        .endClass()
        .beginExtendClass<WindowResizeEvent, engine::Event>("WindowResizeEvent")
        .addFunction("getWindowSize", [](const WindowResizeEvent* e) { return std::make_tuple(e->width, e->height); })
        .endClass()
        .addFunction("getAppEvents", [owner] { return owner->getAppEvents(); })
        .endModule();
}

void OxyAppEvents::teardown() {
    // Must come before the dispatcher is released: the listener table holds plain pointers to it
    // and calls removeEventListener through them.
    closeListeners();
    _appEvents = nullptr;
}

AppEvents* OxyAppEvents::getAppEvents() {
    if (!_appEvents)
        _appEvents = new AppEvents();
    return _appEvents.get();
}

void OxyAppEvents::fire(engine::Event& event) {
    // The dispatch may drop every outside reference to the dispatcher.
    engine::intrusive_ptr<AppEvents> events(getAppEvents());
    event.phase = engine::Event::kPhaseTarget;
    event.currentTarget = events.get();
    events->dispatchEvent(&event);
}

void OxyAppEvents::onUpdate() {
    // The step is read before the timer restarts, so time spent in the listeners counts towards
    // the next step. A step of 16 ms reads as 16 from getStepMS and 0.016 from getDt.
    UpdateEvent event(_sinceUpdate.delta());
    _sinceUpdate.start();
    fire(event);
    // Once a frame, the world's listeners on ended tweens are let go.
    if (!_listenerOwner && context)
        _listenerOwner = context->findClassAs<OxyEventDispatcher>(OxyEventDispatcher::className());
    // The lookup above is repeated each frame until it succeeds and is then cached; until then the
    // clean-up is skipped.
    if (_listenerOwner)
        _listenerOwner->dropFinishedTweenListeners();
}

void OxyAppEvents::onMinimize() {
    engine::Event event(AppEvents::MINIMIZE);
    fire(event);
}

void OxyAppEvents::onRestore() {
    engine::Event event(AppEvents::RESTORE);
    fire(event);
}

void OxyAppEvents::onResize(int width, int height) {
    WindowResizeEvent event(width, height);
    fire(event);
}

void OxyAppEvents::onMove(int x, int y) {
    WindowMoveEvent event(x, y);
    fire(event);
}

}  // namespace lua::events
