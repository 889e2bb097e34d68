/*
 * Enters two classes in the registry, each with the main and thread mask bits joined, so one entry
 * covers both kinds of world.
 */
#include "lua/sas/sas_bindings.h"

#include "lua/sas/sas_module_lua.h"
#include "lua/sas/usb_sas_device_lua.h"

namespace lua::sas {

void registerSasBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<LuaSasModuleClass>("LuaSasModule", "", luaUnit::kMainWorldMask | luaUnit::kThreadWorldMask);
    registry.addClass<UsbSasDeviceClass>("UsbSasDevice", "", luaUnit::kMainWorldMask | luaUnit::kThreadWorldMask);
}

}  // namespace lua::sas
