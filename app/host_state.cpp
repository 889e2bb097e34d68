#include "app/host_state.h"

#include "lua/world/lua_instance.h"

namespace host {

HostState& HostState::instance() {
    // Never destroyed: its worlds are closed by the host's ordered release,
    // before the services their objects stand on (the sound system, the
    // engine). A static destructor would close a world left over by an
    // exit() from elsewhere after those are gone; such a world is left to
    // the end of the process instead.
    static HostState* const host = new HostState();
    return *host;
}

bool isMainStarted() { return HostState::instance().mainStarted; }

}  // namespace host
