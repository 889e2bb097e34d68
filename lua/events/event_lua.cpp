// oxy.Event: the root of the Lua event classes, the type of the event that
// every Lua handler receives. Scripts never make events: no constructor.
#include "lua/events/event_lua.h"

#include "engine/scene/event.h"
#include "engine/scene/event_dispatcher.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::events {

void EventClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<Event>("Event")
        .addFunction("getType", [](const Event* e) { return e->type; })
        .addFunction("getPhase", [](const Event* e) { return e->phase; })
        .addFunction("getBubbles", [](const Event* e) { return e->bubbles; })
        .addChained("stopPropagation", [](Event* e) { e->stopPropagation(); })
        .addChained("stopImmediatePropagation", [](Event* e) { e->stopImmediatePropagation(); })
        .addFunction("getCurrentTarget", [](const Event* e) { return e->currentTarget; })
        .addFunction("getTarget", [](const Event* e) { return e->target; })
        .addChained("removeListener", [](Event* e) { e->removeListener(); })
        .endClass()
        .endModule();
}

}  // namespace lua::events
