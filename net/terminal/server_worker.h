#pragma once
// The worker part of a Server: one thread running one asio I/O context for
// the server's life, with the listening socket, the accepted sessions and
// the expiry of the queries they sent. A listen that fails (a name that does
// not resolve, a port in use) is tried again every 100 ms; its message goes
// to the standard error stream, the same text again at most every 10 s.
#include <asio.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net/terminal/io_thread.h"
#include "net/terminal/repeat_limiter.h"

namespace vek::int_network {

class Server;
class ServerSession;
class SendQuery;
class Session;

class ServerWorker : public std::enable_shared_from_this<ServerWorker> {
public:
    ServerWorker();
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

private:
    void listen();
    void openAcceptor(const std::string& address);
    void doAccept(unsigned generation);
    void onAccepted(unsigned generation, const asio::error_code& error, asio::ip::tcp::socket socket);
    bool admits(const asio::ip::tcp::socket& socket);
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
    RepeatLimiter _errors;
};

}  // namespace vek::int_network
