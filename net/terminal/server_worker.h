#pragma once
// The worker part of a Server: one thread running one asio I/O context for
// the server's life, with the listening socket, the accepted sessions and
// the expiry of the queries they sent. A listen that fails (a name that does
// not resolve, a port in use) is tried again every 100 ms; its message goes
// to the standard error stream, at most every 10 s, naming the server and
// what it tried ("Server exception: server '<name>': bind 127.0.0.1:5000:
// Address already in use"). A peer past the session
// limit or not among the allowed peers is closed at once; the log counts
// them, one line at once and then at most one every 10 s per reason.
#include <asio.hpp>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/repeat_limiter.h"
#include "net/terminal/io_thread.h"

namespace vek::int_network {

class Server;
class ServerSession;
class SendQuery;
class Session;

class ServerWorker : public std::enable_shared_from_this<ServerWorker> {
public:
    explicit ServerWorker(std::string name);
    ~ServerWorker();
    ServerWorker(const ServerWorker&) = delete;
    ServerWorker& operator=(const ServerWorker&) = delete;

    // Main thread: see Server.
    void start(std::weak_ptr<Server> owner, const std::string& address);
    void stop();
    bool listening() const;
    bool running() const;

    // The mutex of the server's flags and of all its queries' states.
    std::recursive_mutex& mutex() { return _mutex; }
    // Runs `work` on the worker; false (and nothing runs) once the server
    // stops.
    bool post(std::function<void()> work);

    // Worker thread: events of a session for the main thread's handlers.
    void postSessionEvent(const std::shared_ptr<ServerSession>& session, bool connect);
    void postReceived(const std::shared_ptr<SendQuery>& query);
    // Worker thread: the one report of a session's end, per peer host (a
    // terminal that comes and goes fills no log): the first drop of a
    // host at once, then at most one line every 10 s with the count, each
    // naming the server, its address and the peer. A session from a host
    // whose drop was told says it is up again.
    void reportDrop(const std::string& peer, const std::string& reason);
    void reportLinkUp(const std::string& peer);
    std::string addressText() const;

private:
    void listen();
    // One pass of listening on the address: nothing when it listens (or the
    // worker has stopped), else the failure's text, untold.
    std::optional<std::string> tryListen();
    void openAcceptor(const std::string& address);
    void doAccept(unsigned generation);
    void onAccepted(unsigned generation, const asio::error_code& error, asio::ip::tcp::socket socket);
    // Why a peer just accepted is not kept, or nothing.
    enum Refusal { Full, NotAllowed };
    std::optional<Refusal> refusalOf(const asio::ip::tcp::socket& socket);
    // The one report of a failed listen, on the standard error stream: at
    // once after a listen that worked, then at most every 10 s.
    void reportFailure(const std::string& text);
    // The one report of the server's refusals (the twin of a client's
    // failed connects): counted, and written at most every 10 s.
    void reportRefusal(Refusal refusal);
    void writeRefusals(Refusal refusal, unsigned count);
    void scheduleListen();
    void armExpiry();
    void closeAll();

    mutable std::recursive_mutex _mutex;
    std::weak_ptr<Server> _owner;
    bool _running = false;
    bool _listening = false;
    std::string _address;

    IoThread _io;

    asio::ip::tcp::acceptor _acceptor;
    asio::steady_timer _retry;
    asio::steady_timer _expiry;
    std::vector<std::weak_ptr<ServerSession>> _sessions;
    unsigned _generation = 0;  // one per listening socket
    std::string _warnedAddress;  // the last address moved to loopback, said once
    base::RepeatLimiter _errors;
    std::array<base::RepeatLimiter, 2> _refusals;  // by Refusal
    struct PeerReport {
        base::RepeatLimiter drops;
        bool dropTold = false;
    };
    // By the peer's host (its address without the port).
    std::map<std::string, PeerReport> _peers;
    const std::string _name;
};

}  // namespace vek::int_network
