/*
 * Enters the sound library's four binding classes into the registry it is given, each under its
 * own name and for the main world.
 */
#include "lua/sound/sound_bindings.h"

#include "lua/sound/play_options_lua.h"
#include "lua/sound/res_sound_lua.h"
#include "lua/sound/sound_instance_lua.h"
#include "lua/sound/sound_player_lua.h"

namespace lua::sound {

void registerSoundBindings(luaUnit::LuaClassRegistry& registry) {
    using luaUnit::kMainWorldMask;
    registry.addClass<PlayOptionsClass>("PlayOptions", "", kMainWorldMask);
    registry.addClass<ResSoundClass>("ResSound", "", kMainWorldMask);
    registry.addClass<SoundInstanceClass>("SoundInstance", "", kMainWorldMask);
    // The name comes from the class itself, so this entry follows the constant behind className().
    registry.addClass<luaUnit::OxySoundPlayer>(luaUnit::OxySoundPlayer::className(), "", kMainWorldMask);
}

}  // namespace lua::sound
