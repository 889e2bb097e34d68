/*
 * Answers scripts from the process-wide USB key panel object, which is looked up anew at every
 * call, so that a change takes effect without binding again.
 */
#include "lua/devices/key_panel_lua.h"

#include <lua.hpp>

#include "devices/keypanel/global_key_panel.h"
#include "lua/kit/lua_kit.h"

namespace lua::devices {
namespace {

int isEnabled(lua_State* L) {
    lua_pushboolean(L, ::devices::globalUsbKeyThread() != nullptr);
    return 1;
}

// Nothing while the panel is not enabled.
int isConnected(lua_State* L) {
    // Fetched once, so that the null test and the question concern the same panel.
    const auto panel = ::devices::globalUsbKeyThread();
    if (!panel)
        return 0;
    lua_pushboolean(L, panel->isConnected());
    return 1;
}

}  // namespace

void KeyPanelClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginModule("keyPanel")
        .addFunction("isEnabled", &isEnabled)
        .addFunction("isConnected", &isConnected)
        .endModule()
        .endModule();
}

}  // namespace lua::devices
