#pragma once
// oxy.ResProp: the image build options a script hands to oxy.ResAnim. They
// only select a prepared copy of the image in the bundle (by the options'
// key text); nothing is trimmed, recompressed or masked at run time.
#include <lua.hpp>

#include "bundle/res_collector_prop.h"
#include "lua/world/base_lua_class.h"

namespace lua::res {

class ResPropClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::res
