/*
 * Registers one binding class under a single name, its mask joining both kinds of world.
 */
#include "lua/share/share_bindings.h"

#include "lua/share/share_lua.h"

namespace lua::share {

void registerShareBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<ShareStructItemClass>("ShareStructItem", "", luaUnit::kMainWorldMask | luaUnit::kThreadWorldMask);
}

}  // namespace lua::share
