// The setters change the value in its userdata and return that same
// userdata, so that a chain builds one value. No function reads a field
// back: the value only travels to a play, which takes a copy.
#include "lua/sound/play_options_lua.h"

#include <cstdint>

#include "engine/sound/sound_player_options.h"
#include "lua/kit/lua_kit.h"

namespace lua::sound {

using engine::PlayOptions;

void PlayOptionsClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<PlayOptions>("PlayOptions")
        .addValueConstructor<>()
        .addChained("loop", [](PlayOptions* o) { o->loop(); })
        .addChained("pitch", [](PlayOptions* o, float pitch) { o->setPitch(pitch); })
        .addChained("volume", [](PlayOptions* o, float volume) { o->setVolume(volume); })
        .addChained("fade", [](PlayOptions* o, int32_t fadeIn, int32_t fadeOut) { o->fade(fadeIn, fadeOut); })
        .addChained("pause", [](PlayOptions* o) { o->pause(); })
        .addChained("seek", [](PlayOptions* o, int32_t position) { o->setSeek(position); })
        .endClass()
        .endModule();
}

}  // namespace lua::sound
