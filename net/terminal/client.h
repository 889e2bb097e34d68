#pragma once
// A named, process-wide client of the terminal link: it keeps one TCP
// connection to its address for as long as it runs, reconnecting after a
// pause that starts at 100 ms and doubles up to 3.2 s while its connects
// fail, sends its scripts' queries and results, completes its queries when
// their results arrive, and hands every connect, disconnect and received
// packet to the main thread. Its socket work runs on a worker thread of its
// own (ClientWorker).
//
// A link counts as connected once the server keeps it: it has stayed open
// 250 ms, or the server has sent. A server that takes no more sessions (or
// not this peer) closes the link before: that is a failed connect, told by
// no event. Every failed connect is logged as "connect error: client
// '<name>' to <host>:<port>: <reason>", the first at once and then at most
// one line every 10 s, through the same report as the end of a kept link
// ("client '<name>': the link to <host>:<port> dropped: <reason>") and
// queries that time out on it; a kept link that follows a told failure
// says so ("client '<name>': the link to <host>:<port> is up").
//
// Sent queries end: done with their result, or failed with a reason
// (SendQuery::Failure). A query sent while there is no link fails at once,
// unwritten (not connected): it never waits for a link to come. One that
// was queued fails when the link ends before its result came (link closed),
// or when the result has not come within the query time-out
// (NetworkSettings), written or still waiting to be written (timed out).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/terminal/send_query.h"
#include "net/terminal/session_handlers.h"

namespace vek::int_network {

class ClientWorker;

class Client : public Session {
public:
    // Use createClient.
    explicit Client(const std::string& name);
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Starts the worker on the address, or moves it to another one (the
    // current link ends at once, without a disconnect event); the same
    // address again changes nothing. Main thread.
    void start(const std::string& address);
    // Ends the worker and waits for it; queries still waiting fail.
    void stop();
    // The link is up and kept (and the address has not changed since).
    bool connected() const;

    std::shared_ptr<SendQuery> sendQuery(std::string_view payload, uint8_t kind, uint32_t id) override;

    // Main thread only.
    SessionHandlers handlers;

private:
    std::shared_ptr<ClientWorker> _worker;
};

// The client registered under `name`, made (not started) when there is none.
std::shared_ptr<Client> createClient(const std::string& name);
// Every registered client, in name order. Main thread.
std::vector<std::shared_ptr<Client>> registeredClients();
// Stops every registered client, in name order, and empties the registry.
void releaseClients();

}  // namespace vek::int_network
