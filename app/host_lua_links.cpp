#include "app/host_lua_links.h"

#include <memory>

#include "app/host_state.h"
#include "lua/core/core_lua_host.h"
#include "lua/events/time_lua.h"
#include "net/backoffice/client_main.h"

namespace host {

void installCoreLuaHost() {
    lua::core::CoreLuaHost host;
    host.fps = [] { return HostState::instance().framesPerSecond; };
    lua::core::setCoreLuaHost(std::move(host));
    // Asked at each call: the back-office service makes its client after the
    // parameter store has loaded and releases it at the end of the process,
    // and neither leaves oxy.time.server() holding it.
    lua::events::time_functions::setServerTimeSource([] {
        const std::shared_ptr<vek::ClientMain> client = vek::ClientMain::instance();
        return client ? client->getServerTime() : int64_t{0};
    });
}

}  // namespace host
