// A play with options of its own multiplies their volume by the volume kept
// on the resource (a negative one standing for the player's); everything
// else comes from the given options alone. Without options the kept ones
// are played as they are.
#include "lua/sound/res_sound_lua.h"

#include <stdexcept>

#include "base/script_paths.h"
#include "bundle/missing_resource.h"
#include "bundle/vek_res_sound.h"
#include "engine/sound/res_sound.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_player.h"
#include "engine/sound/sound_player_options.h"
#include "lua/kit/lua_kit.h"
#include "lua/sound/sound_player_lua.h"
#include "lua/world/lua_context.h"

namespace lua::sound {
namespace {

using engine::PlayOptions;
using engine::ResSound;

// Every sound that scripts can reach is a bundle sound; the options live there.
bundle::VekResSound& bundleSound(ResSound* resource) {
    // The cast gives null for a null resource too, so both cases end in the exception below.
    auto* sound = dynamic_cast<bundle::VekResSound*>(resource);
    if (!sound)
        throw std::runtime_error("not a bundle sound");
    return *sound;
}

// Zero counts as a volume of its own and stays silent; only a negative value takes the fallback.
float volumeOr(float volume, float fallback) { return volume >= 0.0f ? volume : fallback; }

}  // namespace

// Throws when the world has no resource collection, before the name is resolved.
engine::intrusive_ptr<ResSound> ResSoundClass::makeResSound(lua_State* L, const std::string& name, bool streaming) {
    engine::Resources* collection = getResources();
    if (!collection)
        throw std::runtime_error("no resource collection in this world");
    const std::string resolved = luaUnit::resolvePath(L, name);
    // The call text carries the name as the script wrote it, while the lookup uses the resolved
    // path.
    return bundle::namingTheCall(bundle::callOfName("oxy.ResSound", name, streaming ? ", true" : ""),
                                 [&] { return bundle::VekResSound::obtain(*collection, resolved, streaming); });
}

// Never returns without a player: it throws instead, so callers need no check.
engine::SoundPlayer& ResSoundClass::soundPlayer() {
    // A search that finds nothing leaves the pointer null, so the next call searches again.
    if (!_soundPlayer && context)
        _soundPlayer = context->findClassAs<luaUnit::OxySoundPlayer>(luaUnit::OxySoundPlayer::className());
    // The player itself is asked for on each call, since only the binding class is kept, not its
    // player.
    if (!_soundPlayer || !_soundPlayer->player())
        throw std::runtime_error("no sound player in this world");
    return *_soundPlayer->player();
}

void ResSoundClass::init() {
    // The constructor and play capture this, so the class object has to live as long as scripts
    // can call them.
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<ResSound>("ResSound")
        .addConstructor([this](lua_State* L, std::string name, bool streaming) {
            return makeResSound(L, name, streaming);
        })
        .addFunction("getDuration",
                     [](ResSound* self) {
                         // Unlike the other functions, this one answers -1 for a sound of another
                         // class and does not throw.
                         auto* sound = dynamic_cast<bundle::VekResSound*>(self);
                         return sound ? sound->getDuration() : -1;
                     })
        .addChained("setOptions",
                    [](ResSound* self, const PlayOptions& options) { bundleSound(self).setOptions(options); })
        .addChained("setVolume",
                    [](ResSound* self, float volume) {
                        bundle::VekResSound& sound = bundleSound(self);
                        // The kept options are read, changed in one field and written back, so the
                        // rest of them survive a change of volume.
                        PlayOptions options = sound.getOptions();
                        options.volume = volume;
                        sound.setOptions(options);
                    })
        .addFunction("getOptions", [](ResSound* self) { return bundleSound(self).getOptions(); })
        .addFunction("play",
                     [this](ResSound* self, const PlayOptions* given) {
                         // Fetched first, so a world without a player fails before the options are
                         // looked at.
                         engine::SoundPlayer& player = soundPlayer();
                         const PlayOptions& stored = bundleSound(self).getOptions();
                         if (!given)
                             return player.play(self, stored);
                         // A copy, because the given options belong to the script, which may use
                         // them for another play.
                         PlayOptions options = *given;
                         // With the player at 0.8, a given 0.5 and a kept 0.4 make 0.2, and a
                         // given 0.5 with a negative kept volume makes 0.5 * 0.8 = 0.4.
                         options.volume = volumeOr(options.volume, player.getVolume()) *
                                          volumeOr(stored.volume, player.getVolume());
                         return player.play(self, options);
                     })
        .endClass()
        .endModule();
}

}  // namespace lua::sound
