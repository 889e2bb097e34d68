#pragma once
// oxy.UsbSasDevice in the main and thread worlds: a script's own SAS line
// over the USB interface board. Frames go out with the wake-up bit on their
// first character; received characters come back grouped into frames.
#include "lua/world/base_lua_class.h"

namespace lua::sas {

class UsbSasDeviceClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::sas
