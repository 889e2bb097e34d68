#pragma once
// oxy.Stage and oxy.getStage: the scene's root in Lua, its viewport clip
// switch and its key listeners.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::events {
class OxyEventDispatcher;
}

namespace lua::scene {

class StageClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "Stage"; }
    void init() override;

    lua::events::OxyEventDispatcher* eventDispatcher = nullptr;
};

}  // namespace lua::scene
