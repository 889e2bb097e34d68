#pragma once
// What the SAS library enters into every script world, the main world and
// script-thread worlds alike: oxy.sas, the frame codec, and oxy.UsbSasDevice,
// the USB SAS line.
#include "lua/world/lua_class_registry.h"

namespace lua::sas {

void registerSasBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::sas
