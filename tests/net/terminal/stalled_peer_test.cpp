// A peer that connects with a small receive buffer and never reads: the
// writes to it stall, and what waits behind the stalled write must still end
// with the query time-out instead of staying busy until the peer goes. Both
// sides of the link: a server session and a client.
#include <gtest/gtest.h>

#include <vector>

#include "net/terminal/client.h"
#include "net/terminal/send_query.h"
#include "net/terminal/server.h"
#include "terminal_suite.h"

namespace terminal_test {
namespace {

using vek::int_network::SendQuery;
using vek::int_network::Session;

constexpr int kSmallReceiveBuffer = 4096;
constexpr int kQueries = 1000;
const std::string kPayload(8000, 'q');

class StalledPeer : public TerminalSuite {
protected:
    // True when every query has timed out within 10 s (the
    // time-out is 300 ms; the peer has taken almost none of the bytes).
    ::testing::AssertionResult allFailInTime(const std::vector<std::shared_ptr<SendQuery>>& queries) {
        const auto stillBusy = [&] {
            size_t busy = 0;
            for (const auto& query : queries)
                busy += query->busy();
            return busy;
        };
        if (!pump->runUntil([&] { return stillBusy() == 0; }, std::chrono::milliseconds(10000)))
            return ::testing::AssertionFailure() << stillBusy() << " of " << queries.size() << " still busy";
        for (const auto& query : queries)
            if (query->failure() != SendQuery::Failure::TimedOut)
                return ::testing::AssertionFailure() << "query " << query->id << " ended other than timed out";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(StalledPeer, QueriesQueuedBehindAServerSessionsStalledWriteExpire) {
    const uint16_t port = freePort();
    const auto server = vek::int_network::createServer("stalled");
    std::shared_ptr<Session> session;
    server->handlers.onConnect.push_back([&](const std::shared_ptr<Session>& s) { session = s; });
    server->start(loopback(port));
    ASSERT_TRUE(until([&] { return server->started(); }));
    RawPeer peer(port, kSmallReceiveBuffer);
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(until([&] { return session != nullptr; }));
    std::vector<std::shared_ptr<SendQuery>> queries;
    for (int i = 0; i < kQueries; ++i)
        queries.push_back(session->sendQuery(kPayload, 1, 0));
    EXPECT_TRUE(allFailInTime(queries));
}

TEST_F(StalledPeer, QueriesQueuedBehindAClientsStalledWriteExpire) {
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor(context);
    acceptor.open(asio::ip::tcp::v4());
    // An accepted socket inherits the listening socket's receive buffer.
    acceptor.set_option(asio::socket_base::receive_buffer_size(kSmallReceiveBuffer));
    acceptor.bind({asio::ip::make_address_v4("127.0.0.1"), 0});
    acceptor.listen();
    const auto client = vek::int_network::createClient("stalled");
    client->start(loopback(acceptor.local_endpoint().port()));
    asio::ip::tcp::socket peer = acceptor.accept();
    ASSERT_TRUE(until([&] { return client->connected(); }));
    std::vector<std::shared_ptr<SendQuery>> queries;
    for (int i = 0; i < kQueries; ++i)
        queries.push_back(client->sendQuery(kPayload, 1, 0));
    EXPECT_TRUE(allFailInTime(queries));
    EXPECT_TRUE(client->connected()) << "the link itself stays up";
}

}  // namespace
}  // namespace terminal_test
