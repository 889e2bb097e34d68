#pragma once
// oxy.share in every script world: lock, get and clear, and the classes Map,
// Queue and Vector over the shared store. The binding keeps no state of its
// own; everything lives in the store, which outlives every world.
#include "lua/world/base_lua_class.h"

namespace lua::share {

class ShareStructItemClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::share
