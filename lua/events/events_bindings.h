#pragma once
// What the events library enters into the script worlds: listeners and
// dispatchers, the event classes, application and key events, tweens and
// their queues, clocks, and oxy.Timer with the time functions.
#include "lua/world/lua_class_registry.h"

namespace lua::events {

void registerEventsBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::events
