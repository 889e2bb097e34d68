#pragma once
// What the devices library enters into the script worlds: the RS-232 port
// classes into the main world and script-thread worlds, the RFID reader's
// module and the key panel's state into the main world.
#include "lua/world/lua_class_registry.h"

namespace lua::devices {

void registerDevicesBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::devices
