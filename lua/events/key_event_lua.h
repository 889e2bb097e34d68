#pragma once
// Everything about keys in a main script world: oxy.KeyEvent (the key
// events the engine dispatches on the stage), oxy.KeyMod, oxy.keyIsPressed,
// oxy.keyLampOn and the name table oxy.KeyScanCode.
#include <cstdint>

#include "lua/world/base_lua_class.h"

namespace lua::events {

// The modifier mask of a key event, handed to Lua as a copy.
struct SdlKeyMod {
    uint16_t mod = 0;
};

class KeyEventClass : public luaUnit::BaseLuaClass {
public:
    void init() override;

    // The body of oxy.keyIsPressed, also asked by the accounting memory.
    static bool keyIsPressed(int code);
};

}  // namespace lua::events
