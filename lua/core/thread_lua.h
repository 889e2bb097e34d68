#pragma once
// oxy.thread: the script's choice of the coroutine in which native code
// calls the world's Lua listeners (LuaContext::chooseCoroutine).
#include "lua/world/base_lua_class.h"

namespace lua::core {

class LuaThreadModuleClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::core
