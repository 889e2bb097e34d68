#pragma once
// The terminal network's front door in the host's service list. Scripts
// make the clients and servers (oxy.network); the service sets, before the
// scripts run, what the operator decides for all of them: the link key and
// the network settings. Its release, at the end of the process, stops every
// client and lets every server go. Clients and servers live across restarts
// of the script world; only their Lua handlers go with a world.
//
// Parameters:
//   net_link_key          the key's four words (a key setting,
//                         base/key_settings.h; default: the built-in key)
//   net_query_timeout_ms  how long a sent query waits for its result (2000)
//   net_listen_hosts      hosts besides loopback that servers may listen on
//   net_allowed_peers     peer addresses servers accept (default: all)
//   net_max_sessions      sessions per server (64; 0: no limit)
// The lists are words separated by commas or blanks.
#include "net/terminal/link_cipher.h"
#include "net/terminal/network_settings.h"

namespace base {
class VekParams;
}

namespace vek::int_network {

struct NetworkService {
    struct Setup {
        LinkKey linkKey = builtInLinkKey();
        NetworkSettings settings;

        // Throws std::runtime_error naming a setting (never the key's value)
        // that does not have its form.
        static Setup fromParams(base::VekParams& params);
    };

    static void start(const Setup& setup);
    static void frameUpdate() {}
    static void release();
};

}  // namespace vek::int_network
