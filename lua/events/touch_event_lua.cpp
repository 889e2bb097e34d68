// oxy.TouchEvent: pointer events (clicks, presses, releases, moves, hovering,
// the wheel) with the eight event codes scripts listen for.
#include "lua/events/touch_event_lua.h"

#include <cstdint>
#include <tuple>

#include "engine/scene/event.h"
#include "engine/scene/touch_event.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::events {

// Scripts read a position as two results, x then y, not as one vector object. No constructor is
// bound here, so the class only reads events made elsewhere.
void TouchEventClass::init() {
    using namespace engine;
    // Extends the Lua class of Event, so that class has to be bound before this runs.
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<TouchEvent, Event>("TouchEvent")
        .addFunction("getLocalPosition",
                     [](const TouchEvent* e) { return std::make_tuple(e->localPosition.x, e->localPosition.y); })
        .addFunction("getPosition", [](const TouchEvent* e) { return std::make_tuple(e->position.x, e->position.y); })
        .addFunction("getPressure", [](const TouchEvent* e) { return e->pressure; })
        .addFunction("getMouseButton", [](const TouchEvent* e) { return e->mouseButton; })
        .addFunction("getIndex", [](const TouchEvent* e) { return static_cast<int>(e->index); })
        .addConstant("CLICK", lua_Integer(TouchEvent::CLICK))
        .addConstant("OVER", lua_Integer(TouchEvent::OVER))
        .addConstant("OUT", lua_Integer(TouchEvent::OUT))
        .addConstant("MOVE", lua_Integer(TouchEvent::MOVE))
        .addConstant("TOUCH_DOWN", lua_Integer(TouchEvent::TOUCH_DOWN))
        .addConstant("TOUCH_UP", lua_Integer(TouchEvent::TOUCH_UP))
        .addConstant("WHEEL_UP", lua_Integer(TouchEvent::WHEEL_UP))
        .addConstant("WHEEL_DOWN", lua_Integer(TouchEvent::WHEEL_DOWN))
        .addStaticFunction("isTouchEvent",
                           [](lua_Integer code) {
                               // One unsigned comparison tests both ends of the range: CLICK gives
                               // 0, CLICK + 7 gives 7 and passes, and a code below CLICK wraps to
                               // a huge number and fails. It relies on the eight codes being
                               // consecutive from CLICK. The cast keeps the low 32 bits, so higher
                               // bits play no part.
                               return static_cast<uint32_t>(code) - uint32_t(TouchEvent::CLICK) <= 7u;
                           })
        .endClass()
        .endModule();
}

}  // namespace lua::events
