/*
 * Enters the device classes into the registry under their Lua names, each with a mask of the
 * worlds it is meant for.
 */
#include "lua/devices/devices_bindings.h"

#include "lua/devices/key_panel_lua.h"
#include "lua/devices/rfid_lua.h"
#include "lua/devices/rs232_lua.h"

namespace lua::devices {

void registerDevicesBindings(luaUnit::LuaClassRegistry& registry) {
    constexpr int kBothWorlds = luaUnit::kMainWorldMask | luaUnit::kThreadWorldMask;
    registry.addClass<Rs232ResultClass>("Rs232Result", "", kBothWorlds);
    // Refers by name to Rs232Result, which is registered just before it.
    registry.addClass<Rs232ResultReadClass>("Rs232ResultRead", "Rs232Result", kBothWorlds);
    registry.addClass<Rs232Class>("Rs232", "", kBothWorlds);
    registry.addClass<RfidResultClass>("RfidResult", "", luaUnit::kMainWorldMask);
    registry.addClass<KeyPanelClass>("KeyPanel", "", luaUnit::kMainWorldMask);
}

}  // namespace lua::devices
