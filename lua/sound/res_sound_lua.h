#pragma once
// oxy.ResSound: the sound of a bundle item, shared within the world through
// its resource collection, with default play options kept on it and played
// through the world's sound player.
#include <string>

#include <lua.hpp>

#include "engine/core/object.h"
#include "lua/world/base_lua_class.h"

namespace engine {
class ResSound;
class SoundPlayer;
}  // namespace engine

namespace luaUnit {
class OxySoundPlayer;
}

namespace lua::sound {

class ResSoundClass : public luaUnit::BaseLuaResClass {
public:
    void init() override;

    // The shared resource of the script's name (resolved against the calling
    // script's folder), made and requested from the loader when missing.
    engine::intrusive_ptr<engine::ResSound> makeResSound(lua_State* L, const std::string& name, bool streaming);

private:
    // The world's player, found on first use and kept.
    engine::SoundPlayer& soundPlayer();

    luaUnit::OxySoundPlayer* _soundPlayer = nullptr;
};

}  // namespace lua::sound
