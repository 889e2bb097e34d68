#pragma once
// The worker part of a Client: one thread running one asio I/O context for
// the client's life. All socket work, every completion and the timers run on
// that thread; the main thread reaches it only through the recursive mutex
// (address, connected flag, send queue, pending map, query states) and by
// posting to the context. Names are resolved on a short-lived helper thread
// of their own, so that stopping never waits for a resolver.
#include <asio.hpp>

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/repeat_limiter.h"
#include "net/terminal/io_thread.h"
#include "net/terminal/packet.h"
#include "net/terminal/packet_stream.h"
#include "net/terminal/send_query.h"
#include "net/terminal/url_parts.h"

namespace vek::int_network {

class Client;

class ClientWorker : public std::enable_shared_from_this<ClientWorker> {
public:
    explicit ClientWorker(std::string name);
    ~ClientWorker();
    ClientWorker(const ClientWorker&) = delete;
    ClientWorker& operator=(const ClientWorker&) = delete;

    // Main thread: see Client.
    void start(const std::shared_ptr<Client>& owner, const std::string& address);
    void stop();
    bool connected() const;
    // Queues a sealed query, or fails it at once ("not connected") when
    // there is no link.
    void send(const std::shared_ptr<SendQuery>& query);

    std::recursive_mutex& mutex() { return _mutex; }

private:
    using Endpoints = std::vector<asio::ip::tcp::endpoint>;

    // Worker thread only, from here on.
    void attempt();
    void resolveApart(const std::string& host, const std::string& port, unsigned generation);
    void onResolved(unsigned generation, const asio::error_code& error, const Endpoints& endpoints);
    void onConnected(unsigned generation, const asio::error_code& error);
    void startRead();
    void onRead(unsigned generation, const asio::error_code& error, size_t count);
    void openReceived(std::string& packet);
    void doWrite();
    void onWrite(unsigned generation, const std::shared_ptr<SendQuery>& query, const asio::error_code& error);
    // The connect held long enough, or the server sent: the session is
    // kept, and only now is the client connected (flag and event).
    void keep();
    // The peer ended the link, for the reason given. One it never kept is
    // a refusal, reported as a failed connect, a kept one as a drop; either
    // way the next attempt waits for the back-off.
    void endLink(const std::string& reason);
    // Closes the link: queries waiting on it fail, and a disconnect event
    // goes to the main thread when a connect event went before. True when
    // the session had been kept.
    bool closeLink();
    // The address changed: the link ends without an event, and the new
    // address is tried at once.
    void restartLink();
    void scheduleRetry();
    void armExpiry();
    void closeAll();
    // The one report of the link's failures, whatever they are (a failed
    // connect, a drop, queries without answer): the line for the first
    // failure after a kept session, then at most one every 10 s.
    void reportFailure(const std::string& line);
    // The failed connect's line: "connect error: client '<name>' to
    // <host>:<port>: <reason>".
    void reportConnectFailure(const std::string& reason);
    // "<host>:<port>" as the lines give it.
    std::string addressText();
    // Under the mutex: every queued, written and writing query fails as
    // "link closed".
    void failWaiting();
    void purgeFailed();
    void postSessionEvent(bool connect);

    mutable std::recursive_mutex _mutex;
    std::weak_ptr<Client> _owner;
    UrlParts _address;
    std::atomic<bool> _running{false};
    bool _connected = false;
    std::deque<std::shared_ptr<SendQuery>> _sendQueue;
    std::map<uint32_t, std::shared_ptr<SendQuery>> _pending;

    IoThread _io;

    asio::ip::tcp::socket _socket;
    asio::steady_timer _retry;
    asio::steady_timer _keep;  // until a connected link counts as kept
    asio::steady_timer _expiry;
    PacketStream _stream;
    std::array<char, kMaxPacketSize> _input{};
    std::shared_ptr<SendQuery> _current;  // the packet being written
    // Every attempt and every end of a link starts a new generation;
    // completions of an older one find their link gone and do nothing.
    unsigned _generation = 0;
    bool _linkUp = false;  // a TCP connection is open
    bool _kept = false;    // ... and the server keeps it: told connected
    bool _writing = false;
    int _backoffMs;
    base::RepeatLimiter _errors;
    // A failure was told since the last kept link: the next one says so.
    bool _failureTold = false;
    const std::string _name;
};

}  // namespace vek::int_network
