/*
 * Enters IntClientClass into the class registry as "IntClient", under the main world's mask.
 */
#include "lua/network/network_bindings.h"

#include "lua/network/network_lua.h"

namespace lua::network {

void registerNetworkBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<IntClientClass>("IntClient", "", luaUnit::kMainWorldMask);
}

}  // namespace lua::network
