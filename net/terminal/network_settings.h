#pragma once
// What the operator decides for every client and server of the process: how
// long a sent query may wait for its result, and what servers may listen on
// and accept. The network service sets them from the parameter store before
// the scripts run; tests set their own.
#include <cstdint>
#include <string>
#include <vector>

namespace vek::int_network {

struct NetworkSettings {
    // A query still waiting for its result after this long fails, and so
    // does any packet (query or result) not yet written by then: one queued
    // behind a write that the peer does not take is dropped unwritten.
    int64_t queryTimeoutMs = 2000;
    // Hosts that a server may listen on besides the loopback addresses; a
    // script's address naming another host listens on 127.0.0.1 instead.
    std::vector<std::string> listenHosts;
    // Peer addresses a server accepts; empty: every peer.
    std::vector<std::string> allowedPeers;
    // Sessions one server keeps open at once; further peers are closed at
    // once (their clients take that for a refusal) and counted in the log.
    // 0: no limit.
    size_t maxSessions = 64;
};

NetworkSettings networkSettings();
void setNetworkSettings(const NetworkSettings& settings);

// True for a loopback host: "localhost" or 127.0.0.0/8 written in dotted form.
bool isLoopbackHost(const std::string& host);

}  // namespace vek::int_network
