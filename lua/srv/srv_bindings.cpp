/*
 * Registers the client and query bindings under a mask joining main and thread worlds;
 * ClientQueryClass later finds its client by the name "Client".
 */
#include "lua/srv/srv_bindings.h"

#include "lua/srv/client_main_lua.h"
#include "lua/srv/client_query_lua.h"

namespace lua::srv {

void registerSrvBindings(luaUnit::LuaClassRegistry& registry) {
    const int everyWorld = luaUnit::kMainWorldMask | luaUnit::kThreadWorldMask;
    registry.addClass<ClientMainClass>("Client", "", everyWorld);
    registry.addClass<ClientQueryClass>("ClientQuery", "", everyWorld);
}

}  // namespace lua::srv
