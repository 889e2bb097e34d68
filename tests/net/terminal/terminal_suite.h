#pragma once
// The test bed of the link's client and server: this program plays the main
// thread (events arrive through its queue), queries time out after 300 ms,
// and every test leaves no client or server behind. A RawPeer is a plain
// blocking socket on loopback that writes bytes exactly as a test cuts them.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <chrono>
#include <memory>
#include <string>

#include "net/terminal/network_settings.h"
#include "tests/support/http/main_thread_pump.h"

namespace terminal_test {

class TerminalSuite : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames until the condition holds (false after 5 s).
    bool until(const std::function<bool()>& condition);
    void framesFor(std::chrono::milliseconds duration) { pump->runFor(duration); }

    std::unique_ptr<http_test::MainThreadPump> pump;
    vek::int_network::NetworkSettings settings;
};

// A loopback port that nothing listens on right now.
uint16_t freePort();
std::string loopback(uint16_t port);

// A sealed packet of kind and id (0: the next query id).
std::string sealedPacket(const std::string& payload, uint8_t kind, uint32_t id = 0);

class RawPeer {
public:
    // Connects to 127.0.0.1:port; connected() tells whether it did. A
    // receive buffer size other than 0 is set before the connection.
    explicit RawPeer(uint16_t port, int receiveBuffer = 0);
    bool connected() const { return _connected; }
    void write(const std::string& bytes);
    // Reads until `count` bytes came (or the peer closed or 3 s passed).
    std::string read(size_t count);
    // True when the other side closed the connection within 3 s.
    bool closedByPeer();
    void close();

private:
    asio::io_context _context;
    asio::ip::tcp::socket _socket;
    bool _connected = false;
};

}  // namespace terminal_test
