#pragma once
// oxy.AtlasDesc: a description that lists images by number and names a
// prepared atlas of the bundle, for oxy.ResAnim; and oxy.AtlasDescItem,
// registered beside it, which has no members and which nothing makes yet.
#include <lua.hpp>

#include "bundle/atlas_desc.h"
#include "lua/world/base_lua_class.h"

namespace lua::res {

class AtlasDescClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

class AtlasDescItemClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

// The oxy.AtlasDesc at `index`, or null when the value is not one.
const bundle::OxyAtlasDesc* atlasDescValue(lua_State* L, int index);

}  // namespace lua::res
