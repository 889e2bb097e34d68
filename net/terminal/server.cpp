/*
 * Gives a server its public face: calls are forwarded to a worker, which sessions share and may
 * keep alive longer than the server, so the destructor stops it explicitly.
 */
#include "net/terminal/server.h"

#include "net/terminal/named_registry.h"
#include "net/terminal/server_worker.h"

namespace vek::int_network {
namespace {

NamedRegistry<Server>& serverRegistry() {
    static NamedRegistry<Server> registry;
    return registry;
}

}  // namespace

Server::Server(const std::string& name) : _worker(std::make_shared<ServerWorker>(name)) {}

Server::~Server() { _worker->stop(); }

// The worker gets only a weak reference, so it never keeps its server alive; events that arrive
// after the server has gone are dropped.
void Server::start(const std::string& address) { _worker->start(weak_from_this(), address); }

bool Server::started() const { return _worker->listening(); }

std::shared_ptr<Server> createServer(const std::string& name) { return findOrBuild(serverRegistry(), name); }

std::vector<std::shared_ptr<Server>> registeredServers() {
    std::vector<std::shared_ptr<Server>> servers;
    for (const auto& [name, server] : serverRegistry())
        servers.push_back(server);
    return servers;
}

void releaseServers() { serverRegistry().clear(); }

}  // namespace vek::int_network
