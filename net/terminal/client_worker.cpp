/*
 * Keeps a client's TCP link open and moves its packets. The path of a link is attempt, onResolved,
 * onConnected and keep; a failure on the way, or the end of the link, leads back to attempt
 * through scheduleRetry. start and send change shared state under the mutex and post the socket
 * work to the I/O context. A query goes from _sendQueue to _current and, when it expects an
 * answer, into _pending, until a result, a time-out or the end of the link finishes it.
 */
#include "net/terminal/client_worker.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "net/terminal/client.h"
#include "net/terminal/network_settings.h"
#include "net/terminal/numeric_endpoint.h"
#include "net/terminal/session_handlers.h"

namespace vek::int_network {
namespace {

// The pauses run 100, 200, 400, 800, 1600 and 3200 ms, then stay at 3200 until a link is kept or
// the address changes.
constexpr int kFirstBackoffMs = 100;
constexpr int kLastBackoffMs = 3200;
// Time-outs are looked for only this often, so a query can fail about one tick late.
constexpr int kExpiryTickMs = 100;
constexpr int64_t kErrorQuietMs = 10000;
// The link carries nothing before the scripts speak, so a server that takes
// no more sessions (or not this peer) can only accept and close at once. A
// link still open this long after the connect, or one the server has sent
// on, is one the server keeps; one it closed before is a refusal.
constexpr int kKeptAfterMs = 250;

constexpr const char* kRefused =
    "refused: the server closed the link at once (no more sessions, or not an allowed peer)";

}  // namespace

// The socket and the timers are built on the context in _io, so _io has to stay declared before
// them: it is then made first and destroyed last.
ClientWorker::ClientWorker(std::string name)
    : _socket(_io.context()),
      _retry(_io.context()),
      _keep(_io.context()),
      _expiry(_io.context()),
      _backoffMs(kFirstBackoffMs),
      _errors(kErrorQuietMs),
      _name(std::move(name)) {}

ClientWorker::~ClientWorker() { stop(); }

void ClientWorker::start(const std::shared_ptr<Client>& owner, const std::string& address) {
    const UrlParts parts = parseUrl(address);
    std::lock_guard lock(_mutex);
    const bool changed = !(parts == _address);
    _address = parts;
    if (!_running) {
        _running = true;
        // Held weakly, because the Client owns this worker and a strong pointer back would keep
        // both alive for good.
        _owner = owner;
        _io.start(shared_from_this(), [this] {
            armExpiry();
            attempt();
        });
    } else if (changed) {
        // Cleared at once, without waiting for the worker thread: closeLink posts a disconnect
        // event only if it finds this flag set, and a change of address ends the old link without
        // one.
        _connected = false;
        asio::post(_io.context(), [this] { restartLink(); });
    }
}

void ClientWorker::stop() {
    // Lowered before the context is finished, so that completions still running start no new
    // attempt, retry or expiry tick.
    _running = false;
    _io.finish([this] { closeAll(); });
}

bool ClientWorker::connected() const {
    std::lock_guard lock(_mutex);
    return _connected;
}

void ClientWorker::send(const std::shared_ptr<SendQuery>& query) {
    {
        std::lock_guard lock(_mutex);
        // Never held for a link to come: a query that fails here was not
        // written, so its sender knows for sure that nobody took it.
        if (!_connected) {
            query->fail(SendQuery::Failure::NotConnected);
            return;
        }
        _sendQueue.push_back(query);
    }
    // If a write is under way, doWrite returns at once and the query is picked up when onWrite
    // calls it again.
    asio::post(_io.context(), [this] { doWrite(); });
}

void ClientWorker::attempt() {
    if (!_running)
        return;
    // Makes the completions of earlier attempts stale, including the answer of a resolver thread
    // still busy with a previous host name.
    const unsigned generation = ++_generation;
    std::string host, port;
    {
        // Copied under the mutex, since start may replace the address from the main thread at any
        // moment.
        std::lock_guard lock(_mutex);
        host = _address.host;
        port = _address.port;
    }
    asio::ip::tcp::endpoint endpoint;
    // A numeric address needs no lookup, so it goes straight to the connect without a helper
    // thread.
    if (numericEndpoint(host, port, endpoint))
        onResolved(generation, {}, {endpoint});
    else
        resolveApart(host, port, generation);
}

void ClientWorker::resolveApart(const std::string& host, const std::string& port, unsigned generation) {
    // The lookup blocks, so the thread holds the worker only weakly while it waits; if the worker
    // is gone by then, the answer is dropped.
    std::thread([weak = weak_from_this(), host, port, generation] {
        asio::io_context local;
        asio::ip::tcp::resolver resolver(local);
        asio::error_code error;
        Endpoints endpoints;
        for (const auto& entry : resolver.resolve(asio::ip::tcp::v4(), host, port, error))
            endpoints.push_back(entry.endpoint());
        if (const std::shared_ptr<ClientWorker> worker = weak.lock()) {
            ClientWorker* raw = worker.get();
            asio::post(raw->_io.context(),
                       [raw, generation, error, endpoints] { raw->onResolved(generation, error, endpoints); });
        }
    }).detach();
}

void ClientWorker::onResolved(unsigned generation, const asio::error_code& error, const Endpoints& endpoints) {
    if (generation != _generation || !_running)
        return;
    if (error || endpoints.empty()) {
        reportConnectFailure("resolve: " + (error ? error.message() : std::string("no address")));
        scheduleRetry();
        return;
    }
    // The endpoints are tried in turn, and an error arrives here only when none of them could be
    // connected.
    asio::async_connect(_socket, endpoints, [this, generation](const asio::error_code& failure, const auto&) {
        onConnected(generation, failure);
    });
}

void ClientWorker::onConnected(unsigned generation, const asio::error_code& error) {
    if (generation != _generation || !_running)
        return;
    if (error) {
        asio::error_code ignored;
        _socket.close(ignored);
        reportConnectFailure(error.message());
        scheduleRetry();
        return;
    }
    _linkUp = true;
    // The back-off is not reset yet: a server that accepts and closes at once still meets growing
    // pauses.
    _kept = false;
    // Queries are small and wait for their answers: no coalescing delay.
    asio::error_code ignored;
    _socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    // Starts with empty framing, or half a packet left from the last link would be joined to the
    // first bytes of this one.
    _stream = PacketStream();
    _keep.expires_after(std::chrono::milliseconds(kKeptAfterMs));
    _keep.async_wait([this, generation](const asio::error_code& failure) {
        // A cancel cannot recall a wait that has already completed, so the generation check stops
        // an ended link's timer from marking the next link as kept.
        if (!failure && generation == _generation)
            keep();
    });
    startRead();
}

void ClientWorker::keep() {
    // Reached from the timer and from every successful read; only the first call on a link does
    // the work.
    if (_kept)
        return;
    _kept = true;
    _keep.cancel();
    _backoffMs = kFirstBackoffMs;
    _errors.reset();
    // The flag is raised only by a line that was really logged, so a link after unlogged failures
    // comes up silently.
    if (std::exchange(_failureTold, false))
        engine::log::messageLine("client '" + _name + "': the link to " + addressText() + " is up");
    {
        std::lock_guard lock(_mutex);
        _connected = true;
    }
    // Posted after the flag is set, so that a connect handler can send, unless the link has ended
    // again by then.
    postSessionEvent(true);
    doWrite();
}

void ClientWorker::startRead() {
    // One read at a time, because every read fills the same _input buffer; the next starts after
    // feed has been given the bytes.
    _socket.async_read_some(asio::buffer(_input),
                            [this, generation = _generation](const asio::error_code& error, size_t count) {
                                onRead(generation, error, count);
                            });
}

void ClientWorker::onRead(unsigned generation, const asio::error_code& error, size_t count) {
    // Closing the socket completes the pending read with an error; the generation has moved on by
    // then, so it is not taken for the end of a newer link.
    if (generation != _generation)
        return;
    if (error) {
        endLink(error.message());
        return;
    }
    keep();  // the server sent: it keeps the session
    if (!_stream.feed({_input.data(), count}, [this](std::string& packet) { openReceived(packet); })) {
        endLink("a broken stream (a packet size out of bounds)");
        return;
    }
    startRead();
}

void ClientWorker::openReceived(std::string& packet) {
    uint8_t kind = 0;
    uint32_t id = 0;
    if (openPacket(packet, kind, id) != kPacketOpened)
        return;  // a damaged packet; the framing still holds
    const std::string_view payload = packetPayload(packet);
    if (kind == static_cast<uint8_t>(PacketKind::Result)) {
        std::lock_guard lock(_mutex);
        // Removes failed queries first, so a late result finds no entry and cannot complete a
        // query already told as failed.
        purgeFailed();
        if (const auto found = _pending.find(id); found != _pending.end()) {
            found->second->complete(payload);
            _pending.erase(found);
        }
    }
    const std::shared_ptr<Client> owner = _owner.lock();
    if (!owner)
        return;
    // Results come through here too, whether or not a query was waiting for them, so onRx sees
    // them as well as the peer's queries.
    auto query = SendQuery::received(&_mutex, owner, kind, id, payload);
    // The task keeps the client alive until it has run, and reads the handlers there because they
    // belong to the main thread.
    postToMainThread([owner, query] { runHandlers(owner->handlers.onRx, query); });
}

void ClientWorker::doWrite() {
    // Only one write may be under way, since overlapping async_write calls on one socket could mix
    // their bytes. onWrite lowers the flag and calls this again, which empties the queue in order.
    if (!_kept || _writing)
        return;
    std::shared_ptr<SendQuery> query;
    {
        std::lock_guard lock(_mutex);
        purgeFailed();
        if (_sendQueue.empty())
            return;
        query = _sendQueue.front();
        _sendQueue.pop_front();
        // The state and the pending entry are set before the write starts, because the result can
        // be read before onWrite runs.
        query->setState(SendQuery::State::Writing);
        // Only queries wait for an answer; a result sent is done once written.
        if (query->kind == static_cast<uint8_t>(PacketKind::Query))
            _pending[query->id] = query;
    }
    // Lets the expiry and failWaiting reach a result being written, which is in neither the queue
    // nor _pending.
    _current = query;
    _writing = true;
    // The handler's own pointer to the query keeps the packet's bytes alive until the write
    // completes, even after closeLink has reset _current.
    asio::async_write(_socket, asio::buffer(query->packet),
                      [this, generation = _generation, query](const asio::error_code& error, size_t) {
                          onWrite(generation, query, error);
                      });
}

void ClientWorker::onWrite(unsigned generation, const std::shared_ptr<SendQuery>& query,
                           const asio::error_code& error) {
    if (generation != _generation)
        return;  // the link ended meanwhile and failed the query
    _writing = false;
    _current.reset();
    if (error) {
        // Failed here because _current is already reset: failWaiting could no longer find a
        // result, which never enters _pending.
        query->fail(SendQuery::Failure::LinkClosed);
        endLink("write: " + error.message());
        return;
    }
    {
        std::lock_guard lock(_mutex);
        // A result may have come already, or the expiry may have failed it.
        if (query->state() == SendQuery::State::Writing)
            query->setState(query->kind == static_cast<uint8_t>(PacketKind::Query) ? SendQuery::State::Written
                                                                                     : SendQuery::State::Done);
    }
    doWrite();
}

void ClientWorker::endLink(const std::string& reason) {
    if (!_linkUp)
        return;
    // Has to come before scheduleRetry: closing raises the generation, and a retry timer armed
    // earlier would hold the old one and never start an attempt.
    if (!closeLink())
        reportConnectFailure(kRefused);
    else
        reportFailure("client '" + _name + "': the link to " + addressText() + " dropped: " + reason);
    scheduleRetry();
}

bool ClientWorker::closeLink() {
    const bool kept = _kept;
    _linkUp = false;
    _kept = false;
    _writing = false;
    ++_generation;
    _keep.cancel();
    asio::error_code ignored;
    _socket.close(ignored);
    bool wasConnected = false;
    {
        std::lock_guard lock(_mutex);
        // Can differ from _kept: after a change of address the link was kept, but start has
        // already cleared the flag.
        wasConnected = _connected;
        _connected = false;
        failWaiting();
    }
    if (wasConnected)
        postSessionEvent(false);
    return kept;
}

void ClientWorker::restartLink() {
    if (_linkUp)
        closeLink();
    _retry.cancel();
    _backoffMs = kFirstBackoffMs;
    asio::error_code ignored;
    // Closed even when no link is up, since a connect to the old address may still be under way.
    _socket.close(ignored);
    attempt();
}

void ClientWorker::scheduleRetry() {
    if (!_running)
        return;
    _retry.expires_after(std::chrono::milliseconds(_backoffMs));
    // Doubled for the next failure, not this one: the third failure in a row waits 400 ms and
    // leaves 800 behind.
    _backoffMs = std::min(_backoffMs * 2, kLastBackoffMs);
    _retry.async_wait([this, generation = _generation](const asio::error_code& error) {
        if (!error && generation == _generation)
            attempt();
    });
}

void ClientWorker::armExpiry() {
    _expiry.expires_after(std::chrono::milliseconds(kExpiryTickMs));
    _expiry.async_wait([this](const asio::error_code& error) {
        if (error || !_running)
            return;
        // Read on every tick, so a changed time-out also applies to queries already waiting.
        const int64_t timeout = networkSettings().queryTimeoutMs;
        const int64_t now = steadyMs();
        size_t count = 0;
        const auto expired = [&](const std::shared_ptr<SendQuery>& query) {
            const bool ended = query->expireAfter(now, timeout);
            count += ended ? 1 : 0;
            return ended;
        };
        {
            std::lock_guard lock(_mutex);
            std::erase_if(_pending, [&](const auto& entry) { return expired(entry.second); });
            // Behind a write that the peer does not take, packets wait in
            // the queue: they fail alike and are never written.
            std::erase_if(_sendQueue, expired);
            if (_current)
                expired(_current);
        }
        // A server that is paused or stalled keeps the link and answers nothing.
        if (count != 0)
            reportFailure("client '" + _name + "': " + std::to_string(count) + (count == 1 ? " query" : " queries") +
                          " to " + addressText() + " got no answer in " + std::to_string(timeout) + " ms");
        // Armed again only from its own handler, so there is one chain of ticks; a cancel or a
        // lowered _running ends it.
        armExpiry();
    });
}

// Posts no disconnect event and plans no retry, unlike endLink. All three timers are cancelled, as
// a pending wait would keep an asio context running.
void ClientWorker::closeAll() {
    ++_generation;
    _linkUp = false;
    _kept = false;
    _writing = false;
    _retry.cancel();
    _keep.cancel();
    _expiry.cancel();
    asio::error_code ignored;
    _socket.close(ignored);
    std::lock_guard lock(_mutex);
    _connected = false;
    failWaiting();
}

void ClientWorker::reportFailure(const std::string& line) {
    if (_errors.admit(steadyMs()) == 0)
        return;
    _failureTold = true;
    engine::log::messageLine(line);
}

void ClientWorker::reportConnectFailure(const std::string& reason) {
    reportFailure("connect error: client '" + _name + "' to " + addressText() + ": " + reason);
}

std::string ClientWorker::addressText() {
    // The mutex is recursive, so this may also be called while the caller holds it.
    std::lock_guard lock(_mutex);
    return _address.host + ":" + _address.port;
}

void ClientWorker::failWaiting() {
    for (const auto& query : _sendQueue)
        query->fail(SendQuery::Failure::LinkClosed);
    _sendQueue.clear();
    // Queries already written fail too: their answers could only have come over the link that has
    // ended.
    for (const auto& [id, query] : _pending)
        query->fail(SendQuery::Failure::LinkClosed);
    _pending.clear();
    if (_current)
        _current->fail(SendQuery::Failure::LinkClosed);
    _current.reset();
}

// Needs the mutex held by the caller, as send fills the queue from another thread.
void ClientWorker::purgeFailed() {
    std::erase_if(_pending, [](const auto& entry) { return entry.second->error(); });
    std::erase_if(_sendQueue, [](const auto& query) { return query->error(); });
}

void ClientWorker::postSessionEvent(bool connect) {
    const std::shared_ptr<Client> owner = _owner.lock();
    if (!owner)
        return;
    // Holds the client until the handlers have run, and chooses the handler list only on the main
    // thread.
    postToMainThread([owner, connect] {
        const std::shared_ptr<Session> session = owner;
        runHandlers(connect ? owner->handlers.onConnect : owner->handlers.onDisconnect, session);
    });
}

}  // namespace vek::int_network
