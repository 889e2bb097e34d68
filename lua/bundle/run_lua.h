#pragma once
// oxy.Run: the run state of the bundle (warnings, main script names) and the
// message channel of oxy.Run objects.
#include "lua/world/base_lua_class.h"

namespace lua::bundle {

class RunClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::bundle
