// What a client tells of connects that fail: every failure, whatever its
// reason, makes one "connect error: ..." line naming the client and the
// address it tried at once and then at most one every 10 s; a server that accepts and closes at once (as one past its
// session limit does) is a refusal, never a connect, and the client backs
// off after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "net/terminal/client.h"
#include "terminal_suite.h"
#include "tests/support/stdout_capture.h"

namespace terminal_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRefused =
    ": refused: the server closed the link at once (no more sessions, or not an allowed peer)\n";

std::string connectError(const std::string& client, uint16_t port, const std::string& reason) {
    return "connect error: client '" + client + "' to 127.0.0.1:" + std::to_string(port) + reason;
}

// A listener on loopback that closes every connection as soon as it has
// accepted it, counting them.
class ClosingListener {
public:
    ClosingListener() : _acceptor(_context, {asio::ip::make_address_v4("127.0.0.1"), 0}) {
        _port = _acceptor.local_endpoint().port();
        accept();
        _thread = std::thread([this] { _context.run(); });
    }
    ~ClosingListener() {
        _context.stop();
        _thread.join();
    }
    uint16_t port() const { return _port; }
    int accepted() const { return _accepted; }

private:
    void accept() {
        _acceptor.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
            if (!error) {
                ++_accepted;
                asio::error_code ignored;
                socket.close(ignored);
            }
            accept();
        });
    }

    asio::io_context _context;
    asio::ip::tcp::acceptor _acceptor;
    uint16_t _port = 0;
    std::atomic<int> _accepted{0};
    std::thread _thread;
};

// The most attempts that a back-off of 100 ms, doubling up to 3.2 s, lets a
// client make within `elapsed`, the first one at once.
int attemptsWithin(std::chrono::milliseconds elapsed) {
    int attempts = 1;
    int64_t at = 0, pause = 100;
    for (; at + pause <= elapsed.count(); pause = std::min<int64_t>(pause * 2, 3200)) {
        at += pause;
        ++attempts;
    }
    return attempts;
}

TEST_F(TerminalSuite, AFailedConnectIsLoggedAtOnceWithItsReason) {
    ClosingListener closing;
    struct Case {
        const char* name;
        uint16_t port;
        std::string line;
    };
    const uint16_t nothing = freePort();
    const Case cases[] = {
        {"nothing listens", nothing, connectError("nothing listens", nothing, ": Connection refused\n")},
        {"the server closes at once", closing.port(), connectError("the server closes at once", closing.port(), kRefused)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::StdoutCapture log;
        vek::int_network::createClient(c.name)->start(loopback(c.port));
        EXPECT_TRUE(until([&] { return log.contains(c.line); })) << log.text();
        vek::int_network::releaseClients();
    }
}

TEST_F(TerminalSuite, AClientTheServerClosesAtOnceIsNeverConnectedAndBacksOff) {
    ClosingListener listener;
    test_support::StdoutCapture log;
    const auto client = vek::int_network::createClient("refused");
    int connects = 0;
    bool everConnected = false;
    client->handlers.onConnect.push_back([&](const auto&) { ++connects; });
    const auto began = std::chrono::steady_clock::now();
    client->start(loopback(listener.port()));
    pump->runUntil(
        [&] {
            everConnected = everConnected || client->connected();
            return false;
        },
        2000ms);
    client->stop();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    framesFor(50ms);  // events still queued
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(everConnected);
    EXPECT_GE(listener.accepted(), 3) << "it goes on trying";
    EXPECT_LE(listener.accepted(), attemptsWithin(elapsed)) << "after " << elapsed.count() << " ms";
    EXPECT_EQ(log.count("connect error: "), 1u) << log.text();
    EXPECT_EQ(log.count(connectError("refused", listener.port(), kRefused)), 1u) << log.text();
}

}  // namespace
}  // namespace terminal_test
