/*
 * Moves packets both ways over one accepted socket, with one read and at most one write
 * outstanding. An outgoing query goes from sendQuery to the worker, waits in the write queue, and
 * enters the pending map as its write begins; the result read later finds it there by id. Each
 * asynchronous handler holds the session, which therefore outlives its last operation. Query
 * states and the closed flag change under the server's mutex.
 */
#include "net/terminal/server_session.h"

#include "net/terminal/server_worker.h"

namespace vek::int_network {
namespace {

std::string peerOf(const asio::ip::tcp::socket& socket) {
    asio::error_code error;
    const asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
    return error ? std::string("an unknown peer") : peer.address().to_string() + ":" + std::to_string(peer.port());
}

}  // namespace

// The peer is read from the member, since the parameter has been moved from; this needs _socket
// declared before _peer.
ServerSession::ServerSession(std::shared_ptr<ServerWorker> server, asio::ip::tcp::socket socket)
    : _server(std::move(server)), _socket(std::move(socket)), _peer(peerOf(_socket)) {}

std::shared_ptr<ServerSession> ServerSession::self() {
    return std::static_pointer_cast<ServerSession>(shared_from_this());
}

std::shared_ptr<SendQuery> ServerSession::sendQuery(std::string_view payload, uint8_t kind, uint32_t id) {
    auto query = SendQuery::sealed(&_server->mutex(), shared_from_this(), payload, kind, id);
    // Held across both the check and the post, so close() cannot set the flag between them. The
    // post locks the same mutex again, which works because it is recursive. A close that comes
    // later is caught in enqueue.
    std::lock_guard lock(_server->mutex());
    if (_closed || !_server->post([session = self(), query] { session->enqueue(query); }))
        query->fail(SendQuery::Failure::NotConnected);
    return query;
}

void ServerSession::start() {
    // Results are small and a peer waits for each: no coalescing delay.
    asio::error_code ignored;
    _socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    _server->reportLinkUp(_peer);
    // Posted before the first read, so the connect event is queued ahead of any packet.
    _server->postSessionEvent(self(), true);
    doRead();
}

void ServerSession::close() {
    if (_closed)
        return;
    asio::error_code ignored;
    // Closing aborts the outstanding read and write, whose handlers still run. A result packet in
    // mid-write is in neither container below, so onWrite is what fails it.
    _socket.close(ignored);
    std::lock_guard lock(_server->mutex());
    _closed = true;
    for (const auto& query : _writeQueue)
        query->fail(SendQuery::Failure::LinkClosed);
    _writeQueue.clear();
    for (const auto& [id, query] : _pending)
        query->fail(SendQuery::Failure::LinkClosed);
    _pending.clear();
}

void ServerSession::expire(int64_t nowMs, int64_t timeoutMs) {
    const auto expired = [&](const std::shared_ptr<SendQuery>& query) { return query->expireAfter(nowMs, timeoutMs); };
    std::lock_guard lock(_server->mutex());
    std::erase_if(_pending, [&](const auto& entry) { return expired(entry.second); });
    std::erase_if(_writeQueue, expired);
    // The packet being written may be failed but stays in _current: asio still reads its bytes,
    // and clearing it would let doWrite start a second, interleaved write.
    if (_current)
        expired(_current);
}

void ServerSession::doRead() {
    _socket.async_read_some(asio::buffer(_input), [session = self()](const asio::error_code& error, size_t count) {
        session->onRead(error, count);
    });
}

void ServerSession::onRead(const asio::error_code& error, size_t count) {
    // A read aborted by close() ends here, so a deliberate close is not reported as a drop.
    if (_closed)
        return;
    if (error) {
        end(error.message());
        return;
    }
    if (!_stream.feed({_input.data(), count}, [this](std::string& packet) { openReceived(packet); })) {
        end("a broken stream (a packet size out of bounds)");
        return;
    }
    doRead();
}

void ServerSession::openReceived(std::string& packet) {
    uint8_t kind = 0;
    uint32_t id = 0;
    if (openPacket(packet, kind, id) != kPacketOpened)
        return;
    const std::string_view payload = packetPayload(packet);
    if (kind == static_cast<uint8_t>(PacketKind::Query)) {
        _server->postReceived(SendQuery::received(&_server->mutex(), shared_from_this(), kind, id, payload));
        return;
    }
    // The answer to a query this session sent; any other packet is dropped.
    if (kind == static_cast<uint8_t>(PacketKind::Result)) {
        std::lock_guard lock(_server->mutex());
        // A result without an entry is ignored: if query 7 expired, its late answer finds nothing,
        // and so does a second answer to the same id.
        if (const auto found = _pending.find(id); found != _pending.end()) {
            found->second->complete(payload);
            _pending.erase(found);
        }
    }
}

void ServerSession::enqueue(const std::shared_ptr<SendQuery>& query) {
    if (_closed) {
        // It was sent while the link was up, and the link closed before its
        // turn came.
        query->fail(SendQuery::Failure::LinkClosed);
        return;
    }
    _writeQueue.push_back(query);
    doWrite();
}

void ServerSession::doWrite() {
    if (_current || _closed || _writeQueue.empty())
        return;
    const std::shared_ptr<SendQuery> query = _writeQueue.front();
    _writeQueue.pop_front();
    {
        std::lock_guard lock(_server->mutex());
        query->setState(SendQuery::State::Writing);
        // Registered before the write starts, because the result can be read before onWrite runs.
        if (query->kind == static_cast<uint8_t>(PacketKind::Query))
            _pending[query->id] = query;
    }
    _current = query;
    // The asio buffer does not own the bytes; the captured query keeps them alive until the write
    // ends.
    asio::async_write(_socket, asio::buffer(query->packet),
                      [session = self(), query](const asio::error_code& error, size_t) {
                          session->onWrite(query, error);
                      });
}

void ServerSession::onWrite(const std::shared_ptr<SendQuery>& query, const asio::error_code& error) {
    _current.reset();
    {
        std::lock_guard lock(_server->mutex());
        const bool isQuery = query->kind == static_cast<uint8_t>(PacketKind::Query);
        if (error) {
            // The read side notices a broken connection and ends the session.
            query->fail(SendQuery::Failure::LinkClosed);
            if (isQuery)
                _pending.erase(query->id);
        } else if (query->state() == SendQuery::State::Writing) {
            // Only a query still in Writing moves on, so an outcome that was set during the write
            // is not overwritten.
            query->setState(isQuery ? SendQuery::State::Written : SendQuery::State::Done);
        }
    }
    doWrite();
}

void ServerSession::end(const std::string& reason) {
    // Closing first makes sendQuery fail by the time the disconnect handlers run.
    close();
    _server->reportDrop(_peer, reason);
    _server->postSessionEvent(self(), false);
}

}  // namespace vek::int_network
