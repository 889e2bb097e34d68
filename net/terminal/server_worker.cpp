#include "net/terminal/server_worker.h"

#include <algorithm>
#include <iostream>
#include <utility>

#include "engine/core/log.h"
#include "net/terminal/network_settings.h"
#include "net/terminal/numeric_endpoint.h"
#include "net/terminal/send_query.h"
#include "net/terminal/server.h"
#include "net/terminal/server_session.h"
#include "net/terminal/session_handlers.h"
#include "net/terminal/url_parts.h"

namespace vek::int_network {
namespace {

constexpr int kListenRetryMs = 100;
constexpr int kExpiryTickMs = 100;
constexpr int64_t kErrorQuietMs = 10000;

// A failed step of the listen, as "bind: Address already in use".
struct ListenFailure {
    std::string text;
};

void check(const asio::error_code& error, const std::string& step) {
    if (error)
        throw ListenFailure{step + ": " + error.message()};
}

std::string hostOf(const std::string& peer) { return peer.substr(0, peer.rfind(':')); }

// Hosts the drop report keeps apart; past it the record starts again.
constexpr size_t kMaxPeersReported = 4096;

bool listed(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

}  // namespace

ServerWorker::ServerWorker(std::string name)
    : _acceptor(_io.context()),
      _retry(_io.context()),
      _expiry(_io.context()),
      _errors(kErrorQuietMs),
      _refusals{base::RepeatLimiter(kErrorQuietMs), base::RepeatLimiter(kErrorQuietMs)},
      _name(std::move(name)) {}

ServerWorker::~ServerWorker() { stop(); }

void ServerWorker::start(std::weak_ptr<Server> owner, const std::string& address) {
    std::lock_guard lock(_mutex);
    if (!_running) {
        _running = true;
        _owner = std::move(owner);
        _address = address;
        // An address that needs no resolver is listened on before the call
        // returns, so that a script sees its server started at once; a
        // name is resolved on the worker, never here. A listen that fails
        // here is tried again, and told, by the worker: its line goes to
        // the standard error, which the caller's thread must not wait for.
        const UrlParts parts = parseUrl(address);
        asio::ip::tcp::endpoint endpoint;
        const bool listening = numericEndpoint(parts.host, parts.port, endpoint) && !tryListen();
        _io.start(shared_from_this(), [this, listening] {
            armExpiry();
            if (!listening)
                listen();
        });
    } else if (address != _address) {
        _listening = false;
        _address = address;
        asio::post(_io.context(), [this] { listen(); });
    }
}

void ServerWorker::stop() {
    {
        // Under the mutex: a post that saw the server running is queued
        // before the closing one.
        std::lock_guard lock(_mutex);
        _running = false;
    }
    _io.finish([this] { closeAll(); });
}

bool ServerWorker::running() const {
    std::lock_guard lock(_mutex);
    return _running;
}

bool ServerWorker::listening() const {
    std::lock_guard lock(_mutex);
    return _listening;
}

bool ServerWorker::post(std::function<void()> work) {
    // Under the mutex: a post that sees the server running comes before the
    // stop's own, so it still runs while the worker drains its context.
    std::lock_guard lock(_mutex);
    if (!_running)
        return false;
    asio::post(_io.context(), std::move(work));
    return true;
}

void ServerWorker::postSessionEvent(const std::shared_ptr<ServerSession>& session, bool connect) {
    postToMainThread([owner = _owner, session, connect] {
        const std::shared_ptr<Server> server = owner.lock();
        if (!server)
            return;  // the server went while the event waited
        const std::shared_ptr<Session> plain = session;
        runHandlers(connect ? server->handlers.onConnect : server->handlers.onDisconnect, plain);
    });
}

void ServerWorker::postReceived(const std::shared_ptr<SendQuery>& query) {
    postToMainThread([owner = _owner, query] {
        if (const std::shared_ptr<Server> server = owner.lock())
            runHandlers(server->handlers.onRx, query);
    });
}

void ServerWorker::listen() {
    if (const std::optional<std::string> failure = tryListen()) {
        reportFailure(*failure);
        scheduleListen();
    }
}

std::optional<std::string> ServerWorker::tryListen() {
    ++_generation;
    _retry.cancel();
    asio::error_code ignored;
    _acceptor.close(ignored);
    std::string address;
    {
        std::lock_guard lock(_mutex);
        if (!_running)
            return std::nullopt;
        _listening = false;
        address = _address;
    }
    try {
        openAcceptor(address);
    } catch (const ListenFailure& failure) {
        _acceptor.close(ignored);
        return failure.text;
    }
    _errors.reset();
    {
        std::lock_guard lock(_mutex);
        _listening = true;
    }
    doAccept(_generation);
    return std::nullopt;
}

void ServerWorker::openAcceptor(const std::string& address) {
    const UrlParts parts = parseUrl(address);
    // Without a port the resolver would give port 0, any free port.
    if (parts.port.empty())
        throw ListenFailure{"resolve " + address + ": no port in the address"};
    std::string host = parts.host.empty() ? "127.0.0.1" : parts.host;
    if (!isLoopbackHost(host) && !listed(networkSettings().listenHosts, host)) {
        if (_warnedAddress != address)
            engine::log::warning("server: %s is not a listen host of this terminal, listening on 127.0.0.1",
                                 host.c_str());
        _warnedAddress = address;
        host = "127.0.0.1";
    }
    asio::error_code error;
    asio::ip::tcp::endpoint endpoint;
    if (!numericEndpoint(host, parts.port, endpoint)) {
        asio::ip::tcp::resolver resolver(_io.context());
        const auto results = resolver.resolve(asio::ip::tcp::v4(), host, parts.port, error);
        const std::string tried = host + ":" + parts.port;
        check(error, "resolve " + tried);
        if (results.empty())
            throw ListenFailure{"resolve " + tried + ": no address"};
        endpoint = results.begin()->endpoint();
    }
    const std::string tried = endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
    _acceptor.open(endpoint.protocol(), error);
    check(error, "open " + tried);
    _acceptor.set_option(asio::socket_base::reuse_address(true), error);
    check(error, "set_option " + tried);
    _acceptor.bind(endpoint, error);
    check(error, "bind " + tried);
    _acceptor.listen(128, error);
    check(error, "listen " + tried);
}

void ServerWorker::doAccept(unsigned generation) {
    _acceptor.async_accept([this, generation](const asio::error_code& error, asio::ip::tcp::socket socket) {
        onAccepted(generation, error, std::move(socket));
    });
}

void ServerWorker::onAccepted(unsigned generation, const asio::error_code& error, asio::ip::tcp::socket socket) {
    if (generation != _generation || !_acceptor.is_open())
        return;  // the listening socket of this accept has closed
    if (error) {
        // Out of descriptors, say: try again shortly instead of spinning.
        _retry.expires_after(std::chrono::milliseconds(kListenRetryMs));
        _retry.async_wait([this, generation](const asio::error_code& failure) {
            if (!failure && generation == _generation)
                doAccept(generation);
        });
        return;
    }
    if (const std::optional<Refusal> refusal = refusalOf(socket)) {
        // Closed at once, before anything is read or written: the client
        // takes a link that ends this soon for a refusal and backs off.
        asio::error_code ignored;
        socket.close(ignored);
        reportRefusal(*refusal);
    } else {
        auto session = std::make_shared<ServerSession>(shared_from_this(), std::move(socket));
        _sessions.push_back(session);
        session->start();
    }
    doAccept(generation);
}

std::optional<ServerWorker::Refusal> ServerWorker::refusalOf(const asio::ip::tcp::socket& socket) {
    const NetworkSettings settings = networkSettings();
    std::erase_if(_sessions, [](const std::weak_ptr<ServerSession>& weak) {
        const auto session = weak.lock();
        return !session || !session->isOpen();
    });
    if (settings.maxSessions != 0 && _sessions.size() >= settings.maxSessions)
        return Refusal::Full;
    if (settings.allowedPeers.empty())
        return std::nullopt;
    asio::error_code error;
    const asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
    if (!error && listed(settings.allowedPeers, peer.address().to_string()))
        return std::nullopt;
    return Refusal::NotAllowed;
}

void ServerWorker::reportFailure(const std::string& text) {
    if (_errors.admit(steadyMs()) != 0)
        std::cerr << "Server exception: server '" << _name << "': " << text << "\n" << std::flush;
}

void ServerWorker::reportDrop(const std::string& peer, const std::string& reason) {
    if (_peers.size() >= kMaxPeersReported && !_peers.contains(hostOf(peer)))
        _peers.clear();
    PeerReport& report = _peers.try_emplace(hostOf(peer), PeerReport{base::RepeatLimiter(kErrorQuietMs)}).first->second;
    const unsigned count = report.drops.admit(steadyMs());
    if (count == 0)
        return;
    report.dropTold = true;
    std::string line = "server '" + _name + "' on " + addressText() + ": the link from " + peer + " dropped: " + reason;
    if (count > 1)
        line += " (" + std::to_string(count) + " drops from " + hostOf(peer) + " since the last line)";
    engine::log::messageLine(line);
}

void ServerWorker::reportLinkUp(const std::string& peer) {
    const auto found = _peers.find(hostOf(peer));
    if (found == _peers.end() || !std::exchange(found->second.dropTold, false))
        return;
    engine::log::messageLine("server '" + _name + "' on " + addressText() + ": a link from " + peer + " is up");
}

std::string ServerWorker::addressText() const {
    std::lock_guard lock(_mutex);
    return _address;
}

void ServerWorker::reportRefusal(Refusal refusal) {
    writeRefusals(refusal, _refusals[refusal].admit(steadyMs()));
}

void ServerWorker::writeRefusals(Refusal refusal, unsigned count) {
    if (count == 0)
        return;
    std::string address;
    {
        std::lock_guard lock(_mutex);
        address = _address;
    }
    const std::string reason =
        refusal == Refusal::Full
            ? "net_max_sessions (" + std::to_string(networkSettings().maxSessions) + ") sessions are open"
            : std::string("the peer is not in net_allowed_peers");
    engine::log::warning("server %s refused %u connection%s: %s", address.c_str(), count, count == 1 ? "" : "s",
                         reason.c_str());
}

void ServerWorker::scheduleListen() {
    _retry.expires_after(std::chrono::milliseconds(kListenRetryMs));
    _retry.async_wait([this, generation = _generation](const asio::error_code& error) {
        if (!error && generation == _generation)
            listen();
    });
}

void ServerWorker::armExpiry() {
    _expiry.expires_after(std::chrono::milliseconds(kExpiryTickMs));
    _expiry.async_wait([this](const asio::error_code& error) {
        // A tick already due when the stop closed everything must not arm
        // another: the worker ends only once its context has no work left.
        if (error || !running())
            return;
        const int64_t timeout = networkSettings().queryTimeoutMs;
        const int64_t now = steadyMs();
        for (const auto& weak : _sessions)
            if (const auto session = weak.lock())
                session->expire(now, timeout);
        // Refusals that came after the last line are told although no
        // further peer comes.
        for (const Refusal refusal : {Refusal::Full, Refusal::NotAllowed})
            writeRefusals(refusal, _refusals[refusal].due(now));
        armExpiry();
    });
}

void ServerWorker::closeAll() {
    ++_generation;
    _retry.cancel();
    _expiry.cancel();
    asio::error_code ignored;
    _acceptor.close(ignored);
    for (const auto& weak : _sessions)
        if (const auto session = weak.lock())
            session->close();
    _sessions.clear();
    std::lock_guard lock(_mutex);
    _listening = false;
}

}  // namespace vek::int_network
