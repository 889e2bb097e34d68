#pragma once
// oxy.HttpRequestTask: one HTTP request that a script makes, fills in, starts
// and listens to.
#include <cstdint>

#include "lua/world/base_lua_class.h"

namespace lua::events {
class OxyEventDispatcher;
}

namespace lua::tasks {

class HttpRequestTaskClass : public luaUnit::BaseLuaClass {
public:
    // The most a script's response may hold: a larger answer is not read on
    // and fails the request with its reason.
    static constexpr uint64_t kMaxResponseBytes = uint64_t{16} << 20;

    void init() override;

private:
    // The world's owner of Lua listeners, through which addOn... adds them.
    lua::events::OxyEventDispatcher* _listeners = nullptr;
};

}  // namespace lua::tasks
