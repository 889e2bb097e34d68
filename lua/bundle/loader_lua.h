#pragma once
// oxy.loader: the progress and block marks of the bundle loader.
#include "lua/world/base_lua_class.h"

namespace lua::bundle {

class LoaderClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::bundle
