#pragma once
// The world's owner of Lua listeners and the Lua class oxy.EventDispatcher.
// Other bindings find it by className() through their context and call
// setTouchEvent / removeTouchEvent for their add and remove members:
//
//   auto* owner = context->findClassAs<OxyEventDispatcher>(OxyEventDispatcher::className());
#include <cstdint>
#include <string>

#include "lua/events/event_listeners.h"
#include "lua/world/base_lua_class.h"

namespace lua::events {

class OxyEventDispatcher : public luaUnit::BaseLuaClass, public EventListenerOwner {
public:
    // The first id makeEventID hands out in a world: "LUED", lowest byte first.
    static constexpr uint32_t kFirstScriptEventId = 0x4445554C;

    static std::string className() { return "EventDispatcher"; }

    void init() override;
    void teardown() override;

    // makeEventID: the counter's value, then one more (wrapping at 2^32).
    uint32_t makeEventId() { return nextEventId++; }

    uint32_t nextEventId = kFirstScriptEventId;
};

}  // namespace lua::events
