#include "app/host_lua_links.h"

#include "app/host_state.h"
#include "lua/core/core_lua_host.h"

namespace host {

void installCoreLuaHost() {
    lua::core::CoreLuaHost host;
    host.fps = [] { return HostState::instance().framesPerSecond; };
    lua::core::setCoreLuaHost(std::move(host));
}

}  // namespace host
