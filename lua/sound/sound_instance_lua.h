#pragma once
// oxy.SoundInstance (one playing of a sound: stop, fades, pause and resume,
// volume, pitch, position, the done handler) and oxy.SoundSystem (the
// master volume).
#include <memory>

#include "lua/world/base_lua_class.h"

namespace lua::sound {

class SoundInstanceClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
    // Done handlers of this world's instances go quiet from here on: an
    // instance may outlive the world's Lua state.
    void teardown() override;

private:
    std::shared_ptr<int> _worldOpen;
};

}  // namespace lua::sound
