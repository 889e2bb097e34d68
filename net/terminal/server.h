#pragma once
// A named, process-wide server of the terminal link: it listens on its
// address, turns every accepted connection into a session, hands the queries
// that arrive to the main thread and sends queries and results back. Its
// socket work runs on a worker thread of its own (ServerWorker).
//
// What it may listen on and whom it accepts is the operator's
// (NetworkSettings): a host other than a loopback one is used only when the
// settings name it, else the server listens on 127.0.0.1; a list of peers
// and a session limit may bound what it accepts.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/terminal/session_handlers.h"

namespace vek::int_network {

class ServerWorker;

class Server : public std::enable_shared_from_this<Server> {
public:
    // Use createServer.
    explicit Server(const std::string& name);
    // Stops the worker: sessions close, their waiting queries fail.
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Starts listening on the address: an address of digits is bound
    // before the call returns, a host name once the worker has resolved it.
    // Or moves to another one (started() turns false at once and true again
    // once the new address is bound; sessions accepted before stay open).
    // The same address again changes nothing. Main thread.
    void start(const std::string& address);
    // A listening socket is open.
    bool started() const;

    // Main thread only.
    SessionHandlers handlers;

private:
    std::shared_ptr<ServerWorker> _worker;
};

std::shared_ptr<Server> createServer(const std::string& name);
std::vector<std::shared_ptr<Server>> registeredServers();
// Empties the registry; a server goes when its last reference goes.
void releaseServers();

}  // namespace vek::int_network
