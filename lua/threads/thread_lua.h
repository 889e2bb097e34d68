#pragma once
// oxy.os in every script world: Thread(name) finds or starts the script
// thread of a script, thisThread() gives the calling script thread's own
// job, and their objects (ThreadClass, OsThreadQuery) send, receive and
// answer queries. Values cross between worlds only as bytes of the Lua
// value serialiser.
#include "lua/world/base_lua_class.h"

namespace lua::threads {

class OsThreadClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::threads
