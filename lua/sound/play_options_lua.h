#pragma once
// oxy.PlayOptions: how one sound is to be played, built with chained
// setters and copied into each play.
#include "lua/world/base_lua_class.h"

namespace lua::sound {

class PlayOptionsClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::sound
