#include "app/host_state.h"

#include "lua/world/lua_instance.h"

namespace host {

HostState& HostState::instance() {
    static HostState host;
    return host;
}

bool isMainStarted() { return HostState::instance().mainStarted; }

}  // namespace host
