/*
 * Exposes the engine's single stream player to scripts: getStreamPlayer returns the shared
 * instance, and the class methods forward straight to it, keeping no state here.
 */
#include "lua/stream/stream_player_lua.h"

#include <memory>
#include <string>

#include "engine/stream/stream_player.h"
#include "lua/kit/lua_kit.h"

namespace lua::stream {

void StreamPlayerClass::init() {
    // Every begin needs its end, innermost first: endClass closes StreamPlayer, then the two
    // endModule calls close network and oxy.
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginModule("network")
        .addFunction("getStreamPlayer", [] { return engine::StreamPlayer::instance(); })
        .beginClass<engine::StreamPlayer>("StreamPlayer")
        .addFunction("play", [](engine::StreamPlayer* player, const std::string& url) { player->play(url); })
        .addFunction("stop", [](engine::StreamPlayer* player) { player->stop(); })
        .addFunction("setVolume", [](engine::StreamPlayer* player, float volume) { player->setVolume(volume); })
        .addFunction("connected", [](const engine::StreamPlayer* player) { return player->connected(); })
        .endClass()
        .endModule()
        .endModule();
}

}  // namespace lua::stream
