#pragma once
// oxy.HttpRequestTask: one HTTP request that a script makes, fills in, starts
// and listens to.
#include "lua/world/base_lua_class.h"

namespace lua::events {
class OxyEventDispatcher;
}

namespace lua::tasks {

class HttpRequestTaskClass : public luaUnit::BaseLuaClass {
public:
    void init() override;

private:
    // The world's owner of Lua listeners, through which addOn... adds them.
    lua::events::OxyEventDispatcher* _listeners = nullptr;
};

}  // namespace lua::tasks
