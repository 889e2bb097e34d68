#include "app/host_state.h"

#include "lua/world/lua_instance.h"

namespace vek::host {

HostState& state() {
    static HostState host;
    return host;
}

bool isMainStarted() { return state().mainStarted; }

}  // namespace vek::host
