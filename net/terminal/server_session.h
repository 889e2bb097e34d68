#pragma once
// One connection accepted by a server. It reads whole packets from its
// stream, hands the queries to the main thread, completes the queries it
// sent when their results come (each session has its own pending map), and
// writes its packets whole and in order. Everything but sendQuery runs on
// the server's worker thread.
#include <asio.hpp>

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "net/terminal/packet.h"
#include "net/terminal/packet_stream.h"
#include "net/terminal/send_query.h"

namespace vek::int_network {

class ServerWorker;

class ServerSession : public Session {
public:
    ServerSession(std::shared_ptr<ServerWorker> server, asio::ip::tcp::socket socket);

    // Main thread. A session that has ended, or whose server has stopped,
    // fails the query at once ("not connected"), as a client without a
    // link does.
    std::shared_ptr<SendQuery> sendQuery(std::string_view payload, uint8_t kind, uint32_t id) override;

    // Worker thread from here on.
    void start();
    // Ends the connection without an event; its waiting queries fail.
    void close();
    bool isOpen() const { return !_closed; }
    // Fails the sent queries whose results are overdue, and every packet
    // still unwritten after the time-out (queued behind a write that the
    // peer does not take); those queued are then dropped unwritten.
    void expire(int64_t nowMs, int64_t timeoutMs);

private:
    std::shared_ptr<ServerSession> self();
    void doRead();
    void onRead(const asio::error_code& error, size_t count);
    void openReceived(std::string& packet);
    void enqueue(const std::shared_ptr<SendQuery>& query);
    void doWrite();
    void onWrite(const std::shared_ptr<SendQuery>& query, const asio::error_code& error);
    // The peer went or broke the stream, for the reason given: closed, the
    // disconnect event, and the server's report of the drop.
    void end(const std::string& reason);

    const std::shared_ptr<ServerWorker> _server;
    asio::ip::tcp::socket _socket;
    // The peer's address and port as the lines give them, taken at the
    // accept: a socket that has broken no longer knows it.
    const std::string _peer;
    PacketStream _stream;
    std::array<char, kMaxPacketSize> _input{};
    std::deque<std::shared_ptr<SendQuery>> _writeQueue;
    std::map<uint32_t, std::shared_ptr<SendQuery>> _pending;  // under the server's mutex
    std::shared_ptr<SendQuery> _current;  // the packet being written
    bool _closed = false;  // written under the server's mutex, read there by sendQuery
};

}  // namespace vek::int_network
