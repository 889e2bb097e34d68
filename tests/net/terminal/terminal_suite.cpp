/*
 * Gives each test a fresh event pump and a short query time-out, then clears away the clients and
 * servers it registered. A test waits through until(), which runs frames so that queued events
 * reach its handlers. RawPeer blocks on its own socket instead, with poll() bounding its reads, so
 * no frame runs while it waits.
 */
#include "terminal_suite.h"

#include <poll.h>

#include "net/terminal/client.h"
#include "net/terminal/packet.h"
#include "net/terminal/server.h"

namespace terminal_test {

void TerminalSuite::SetUp() {
    pump = std::make_unique<http_test::MainThreadPump>();
    settings = {};
    settings.queryTimeoutMs = 300;
    vek::int_network::setNetworkSettings(settings);
}

void TerminalSuite::TearDown() {
    // Events still queued may run while the pump goes: no handler of a test
    // that has ended may see them.
    for (const auto& client : vek::int_network::registeredClients())
        client->handlers.clear();
    for (const auto& server : vek::int_network::registeredServers())
        server->handlers.clear();
    // Clients and servers go while the pump still exists. The default settings come back last, so
    // the 300 ms time-out does not leak into later tests.
    vek::int_network::releaseClients();
    vek::int_network::releaseServers();
    pump.reset();
    vek::int_network::setNetworkSettings({});
}

bool TerminalSuite::until(const std::function<bool()>& condition) {
    return pump->runUntil(condition, std::chrono::milliseconds(5000));
}

uint16_t freePort() {
    asio::io_context context;
    // Port 0 makes the system pick a free port. The acceptor closes on return, so the caller can
    // listen there, but nothing reserves the port.
    asio::ip::tcp::acceptor acceptor(context, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

std::string loopback(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

std::string sealedPacket(const std::string& payload, uint8_t kind, uint32_t id) {
    std::string packet = vek::int_network::makePacketBytes(payload, kind);
    vek::int_network::sealPacketBytes(packet, kind, id);
    return packet;
}

RawPeer::RawPeer(uint16_t port, int receiveBuffer) : _socket(_context) {
    asio::error_code error;
    // The option needs an open socket, hence the explicit open; with 0, connect opens the socket
    // itself.
    if (receiveBuffer != 0) {
        _socket.open(asio::ip::tcp::v4());
        _socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
    }
    _socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), error);
    _connected = !error;
    if (_connected)
        _socket.set_option(asio::ip::tcp::no_delay(true));
}

void RawPeer::write(const std::string& bytes) { asio::write(_socket, asio::buffer(bytes)); }

namespace {

bool readable(asio::ip::tcp::socket& socket, int timeoutMs) {
    pollfd entry{socket.native_handle(), POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

}  // namespace

std::string RawPeer::read(size_t count) {
    std::string bytes;
    char buffer[4096];
    // Each round waits up to 3 s anew, so the limit is on silence and not on the whole read.
    while (bytes.size() < count && readable(_socket, 3000)) {
        asio::error_code error;
        const size_t n = _socket.read_some(asio::buffer(buffer, std::min(sizeof buffer, count - bytes.size())), error);
        if (error)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

bool RawPeer::closedByPeer() {
    if (!readable(_socket, 3000))
        return false;
    char byte;
    asio::error_code error;
    // End of file also makes a socket readable, so only a read tells it from data. Waiting data
    // gives false and loses one byte.
    _socket.read_some(asio::buffer(&byte, 1), error);
    return error == asio::error::eof || error == asio::error::connection_reset;
}

void RawPeer::close() {
    asio::error_code ignored;
    _socket.close(ignored);
}

}  // namespace terminal_test
