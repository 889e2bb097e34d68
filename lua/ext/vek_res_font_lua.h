#pragma once
// oxy.VekResFont(name): the program's own text font of the bundle, one
// object per item in the world's resource collection, returned at once and
// filled when its file and page images have arrived. It has no methods: it
// is what oxy.VekText is made with.
#include "lua/world/base_lua_class.h"

namespace lua::ext {

class VekResFontClass : public luaUnit::BaseLuaResClass {
public:
    void init() override;
};

}  // namespace lua::ext
