#include "app/host_state.h"

#include "lua/world/lua_instance.h"

namespace host {

HostState& state() {
    static HostState host;
    return host;
}

bool isMainStarted() { return state().mainStarted; }

}  // namespace host
