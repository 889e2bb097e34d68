// Playing through the player takes the options given, or the defaults: the
// options a script stored on the resource are for the resource's own play.
#include "lua/sound/sound_player_lua.h"

#include "bundle/vek_res_sound.h"
#include "engine/sound/res_sound.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_player_options.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/bind_module.h"
#include "lua/world/host_bindings.h"
#include "lua/world/lua_context.h"

namespace luaUnit {

void OxySoundPlayer::init() {
    _player = std::make_shared<engine::SoundPlayer>();
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<engine::SoundPlayer>("SoundPlayer")
        .addFunction("play",
                     [](engine::SoundPlayer* player, engine::ResSound& resource, const engine::PlayOptions* options) {
                         return player->play(&resource, options ? *options : engine::PlayOptions());
                     })
        .endClass()
        .endModule();
    LuaIntf::LuaRef oxy = bindModule(LuaIntf::LuaRef::globals(state), "oxy");
    // A borrowed value: valid while this world lives.
    oxy.rawsetFunction("getSoundPlayer", [this] { return _player.get(); });
}

void OxySoundPlayer::teardown() {
    if (_player)
        _player->stop();
    _player.reset();
}

void OxySoundPlayer::update() {
    if (_player)
        _player->update();
    // The instances that ended are gone now: the sounds that nothing holds
    // any more give their samples back.
    if (!_resources && context)
        _resources = context->findClassAs<ResourcesBinding>(kResourcesClassName);
    if (_resources)
        bundle::releaseUnheldSounds(*_resources->getResources());
}

}  // namespace luaUnit
