/*
 * Forwards a client's calls to its ClientWorker, which owns the link, and keeps the registry of
 * clients by name.
 */
#include "net/terminal/client.h"

#include "net/terminal/client_worker.h"
#include "net/terminal/named_registry.h"

namespace vek::int_network {
namespace {

NamedRegistry<Client>& clientRegistry() {
    static NamedRegistry<Client> registry;
    return registry;
}

}  // namespace

Client::Client(const std::string& name) : _worker(std::make_shared<ClientWorker>(name)) {}

Client::~Client() { _worker->stop(); }

void Client::start(const std::string& address) {
    // shared_from_this needs a Client already owned by a shared_ptr, as createClient gives.
    _worker->start(std::static_pointer_cast<Client>(shared_from_this()), address);
}

void Client::stop() { _worker->stop(); }

bool Client::connected() const { return _worker->connected(); }

std::shared_ptr<SendQuery> Client::sendQuery(std::string_view payload, uint8_t kind, uint32_t id) {
    // The query shares the worker's mutex, which guards its state; it is returned even when send
    // has failed it at once.
    auto query = SendQuery::sealed(&_worker->mutex(), shared_from_this(), payload, kind, id);
    _worker->send(query);
    return query;
}

std::shared_ptr<Client> createClient(const std::string& name) { return findOrBuild(clientRegistry(), name); }

std::vector<std::shared_ptr<Client>> registeredClients() {
    std::vector<std::shared_ptr<Client>> clients;
    for (const auto& [name, client] : clientRegistry())
        clients.push_back(client);
    return clients;
}

void releaseClients() {
    // Stopped explicitly, since other holders may keep a client alive after the registry is
    // cleared.
    for (const auto& [name, client] : clientRegistry())
        client->stop();
    clientRegistry().clear();
}

}  // namespace vek::int_network
