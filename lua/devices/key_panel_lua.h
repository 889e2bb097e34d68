#pragma once
// oxy.keyPanel in the main world: whether the USB key panel is enabled
// (`keyboard_usb`) and connected. Its buttons and lamps are reached through
// the key API (oxy.keyIsPressed, oxy.keyLampOn) like the game board's.
#include "lua/world/base_lua_class.h"

namespace lua::devices {

class KeyPanelClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::devices
