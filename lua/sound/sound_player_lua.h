#pragma once
// The script world's sound player: oxy.SoundPlayer and oxy.getSoundPlayer.
// The host advances it once per frame before the scripts' update event,
// and with it the world's sounds that no script holds any more let their
// samples go; releasing the world stops everything it plays, without done
// handlers.
#include <memory>

#include "engine/sound/sound_player.h"
#include "lua/world/host_bindings.h"

namespace luaUnit {

class OxySoundPlayer : public SoundPlayerBinding {
public:
    static const char* className() { return kSoundPlayerClassName; }

    // Makes the player (a new one each time) and builds the Lua names.
    void init() override;
    // Stops every instance of the player and releases it.
    void teardown() override;
    void update() override;

    // Null before init and after teardown.
    engine::SoundPlayer* player() const { return _player.get(); }

private:
    std::shared_ptr<engine::SoundPlayer> _player;
    ResourcesBinding* _resources = nullptr;  // found at the first update
};

}  // namespace luaUnit
