/*
 * Reads the operator's parameters into a Setup and puts that into the process-wide link key and
 * network settings. A negative number throws in fromParams, before start has changed either of
 * them.
 */
#include "net/terminal/network_service.h"

#include <cctype>
#include <stdexcept>

#include "base/vek_params.h"
#include "net/terminal/client.h"
#include "net/terminal/server.h"

namespace vek::int_network {
namespace {

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> list;
    std::string word;
    // The added blank ends the last word, so "a, b" gives a and b without a step after the loop.
    for (const char c : text + " ") {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c))) {
            // Separators in a row, such as the comma and blank in "a, b", add no empty word.
            if (!word.empty())
                list.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return list;
}

int32_t nonNegative(base::VekParams& params, const char* name, int32_t defaultValue) {
    const int32_t value = params.getInt(name, defaultValue);
    if (value < 0)
        throw std::runtime_error(std::string("setting ") + name + ": a number of 0 or more expected");
    return value;
}

}  // namespace

NetworkService::Setup NetworkService::Setup::fromParams(base::VekParams& params) {
    Setup setup;
    setup.linkKey = params.settings().netLinkKey;
    setup.settings.queryTimeoutMs = nonNegative(params, "net_query_timeout_ms", 2000);
    setup.settings.listenHosts = words(params.getString("net_listen_hosts"));
    setup.settings.allowedPeers = words(params.getString("net_allowed_peers"));
    // Checked before the cast: -1 as a size_t would become a huge limit.
    setup.settings.maxSessions = static_cast<size_t>(nonNegative(params, "net_max_sessions", 64));
    return setup;
}

void NetworkService::start(const Setup& setup) {
    setLinkKey(setup.linkKey);
    setNetworkSettings(setup.settings);
}

void NetworkService::release() {
    releaseClients();
    releaseServers();
}

}  // namespace vek::int_network
