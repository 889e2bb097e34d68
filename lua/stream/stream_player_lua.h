#pragma once
// oxy.network.getStreamPlayer() and oxy.network.StreamPlayer (play, stop,
// setVolume, connected; no constructor): the process's one stream player.
// The oxy.network table is taken as it is when another binding made it,
// and made otherwise.
#include "lua/world/base_lua_class.h"

namespace lua::stream {

class StreamPlayerClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::stream
