// The server and the client against a raw-socket peer that cuts its bytes as
// the test says: packets split and joined, garbage, sizes out of bounds, and
// a connection that ends in the middle of a packet; and what the operator's
// settings let a server listen on and accept.
#include <gtest/gtest.h>

#include "net/terminal/client.h"
#include "net/terminal/packet.h"
#include "net/terminal/send_query.h"
#include "net/terminal/server.h"
#include "terminal_suite.h"
#include "tests/support/stdout_capture.h"

namespace terminal_test {
namespace {

using vek::int_network::SendQuery;
using vek::int_network::Session;

// Records what the server reports: `events` gets a "C" for a connect and a "D" for a disconnect,
// so one string shows both their number and their order, and `payloads` keeps the queries as they
// arrive. Each query is answered with "ok".
class RawPeerServer : public TerminalSuite {
protected:
    // Applies `settings` before the server is made, so a test has to change them before it calls
    // this. Each call takes a new free port. A failed ASSERT in here leaves only this method, and
    // the test goes on.
    void listen() {
        vek::int_network::setNetworkSettings(settings);
        port = freePort();
        server = vek::int_network::createServer("raw");
        server->handlers.onConnect.push_back([this](const std::shared_ptr<Session>&) { events += "C"; });
        server->handlers.onDisconnect.push_back([this](const std::shared_ptr<Session>&) { events += "D"; });
        server->handlers.onRx.push_back([this](const std::shared_ptr<SendQuery>& query) {
            payloads.push_back(query->resultBytes());
            query->sendResult("ok");
        });
        server->start(loopback(port));
        ASSERT_TRUE(until([&] { return server->started(); }));
    }

    uint16_t port = 0;
    std::shared_ptr<vek::int_network::Server> server;
    std::string events;
    std::vector<std::string> payloads;
};

TEST_F(RawPeerServer, ServesPacketsHoweverTheStreamCutsThem) {
    listen();
    RawPeer peer(port);
    ASSERT_TRUE(peer.connected());
    const std::string a = sealedPacket("split", 1), b = sealedPacket("joined-1", 1), c = sealedPacket("joined-2", 1);
    for (char byte : a) {
        // One byte per write with a pause after it, so that the server is likely to see the packet
        // in many small reads, the size field among them.
        peer.write(std::string(1, byte));
        framesFor(std::chrono::milliseconds(1));
    }
    peer.write(b + c);
    ASSERT_TRUE(until([&] { return payloads.size() == 3; }));
    EXPECT_EQ(payloads, (std::vector<std::string>{"split", "joined-1", "joined-2"}));
    // Three results come back, each one whole packet that opens.
    const std::string answer = sealedPacket("ok", 2, 1);
    std::string bytes = peer.read(3 * answer.size());
    ASSERT_EQ(bytes.size(), 3 * answer.size());
    for (int i = 0; i < 3; ++i) {
        std::string packet = bytes.substr(i * answer.size(), answer.size());
        uint8_t kind = 0;
        uint32_t id = 0;
        ASSERT_EQ(vek::int_network::openPacket(packet, kind, id), 0);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(vek::int_network::packetPayload(packet), "ok");
    }
}

TEST_F(RawPeerServer, DropsDamagedPacketsAndResultsButKeepsTheSession) {
    listen();
    RawPeer peer(port);
    std::string damaged = sealedPacket("damaged", 1);
    // Byte 10 is in the payload, behind size, kind and id. The size field stays right, so the
    // stream still finds the next packet, and only the CRC fails.
    damaged[10] ^= 0x40;
    // What sets this packet apart is its kind, a result, with an id that no query here waits for.
    // It is sealed in the same way as the others.
    std::string otherKey = sealedPacket("stray result", 2, 9);
    peer.write(damaged + otherKey + sealedPacket("after", 1));
    // "after" was written last and the stream keeps its order, so once it has arrived the two
    // packets before it have been dealt with and a count of 1 shows that neither was delivered.
    ASSERT_TRUE(until([&] { return payloads.size() == 1; }));
    EXPECT_EQ(payloads[0], "after");
    EXPECT_EQ(events, "C");
}

TEST_F(RawPeerServer, ASizeOutOfBoundsEndsTheSession) {
    // One size is below the smallest packet of 13 bytes, the other is one above the largest.
    for (uint32_t size : {5u, uint32_t(vek::int_network::kMaxPacketSize + 1)}) {
        listen();
        // The fixture lives through both rounds, so the "CD" of the first would otherwise stand
        // before the "C" awaited in the second.
        events.clear();
        RawPeer peer(port);
        ASSERT_TRUE(until([&] { return events == "C"; }));
        std::string bytes(16, 'x');
        std::memcpy(bytes.data(), &size, 4);
        peer.write(bytes);
        EXPECT_TRUE(peer.closedByPeer()) << size;
        ASSERT_TRUE(until([&] { return events == "CD"; })) << size;
        // Ends this round's server before listen() makes another one of the same name.
        vek::int_network::releaseServers();
        server.reset();
    }
}

TEST_F(RawPeerServer, APeerThatLeavesMidPacketEndsWithOneDisconnect) {
    listen();
    RawPeer peer(port);
    ASSERT_TRUE(until([&] { return events == "C"; }));
    // The second packet has 23 bytes, of which 10 are sent: a full size field and a body that
    // never comes.
    peer.write(sealedPacket("whole", 1) + sealedPacket("half of it", 1).substr(0, 10));
    peer.close();
    ASSERT_TRUE(until([&] { return events == "CD"; }));
    // Leaves time for a second disconnect to show up, which the wait for "CD" alone would miss.
    framesFor(std::chrono::milliseconds(50));
    EXPECT_EQ(events, "CD");
    EXPECT_EQ(payloads, (std::vector<std::string>{"whole"}));
}

TEST_F(RawPeerServer, TheSessionLimitClosesFurtherPeers) {
    settings.maxSessions = 1;
    listen();
    RawPeer first(port);
    // The first peer must hold the only place before the second one connects, or it would be open
    // which of them is refused.
    ASSERT_TRUE(until([&] { return events == "C"; }));
    test_support::StdoutCapture log;
    RawPeer second(port);
    EXPECT_TRUE(second.closedByPeer());
    EXPECT_TRUE(until([&] {
        return log.contains("warning: server " + loopback(port) +
                            " refused 1 connection: net_max_sessions (1) sessions are open\n");
    })) << log.text();
    first.write(sealedPacket("first stays", 1));
    ASSERT_TRUE(until([&] { return payloads.size() == 1; }));
    first.close();
    // The place is free only when the disconnect has been seen, so the third peer waits for it.
    // The refused peer has left no mark in `events`: neither a "C" nor a "D".
    ASSERT_TRUE(until([&] { return events == "CD"; }));
    RawPeer third(port);
    ASSERT_TRUE(until([&] { return events == "CDC"; })) << "a place was free again";
}

TEST_F(RawPeerServer, APeerNotListedIsClosed) {
    settings.allowedPeers = {"127.0.0.9"};
    listen();
    test_support::StdoutCapture log;
    RawPeer peer(port);
    EXPECT_TRUE(peer.closedByPeer());
    EXPECT_TRUE(until([&] {
        return log.contains("warning: server " + loopback(port) +
                            " refused 1 connection: the peer is not in net_allowed_peers\n");
    })) << log.text();
    // Gives a wrongly reported connect time to arrive before `events` is found empty.
    framesFor(std::chrono::milliseconds(30));
    EXPECT_EQ(events, "");
}

TEST_F(RawPeerServer, AnAddressThatIsNotAListenHostListensOnLoopbackOnly) {
    port = freePort();
    // Does not use listen(), which would start the server on the loopback address and not on the
    // one under test.
    server = vek::int_network::createServer("wide");
    server->start("0.0.0.0:" + std::to_string(port));
    ASSERT_TRUE(until([&] { return server->started(); }));
    asio::io_context context;
    asio::ip::tcp::socket socket(context);
    asio::error_code error;
    socket.connect({asio::ip::make_address_v4("127.0.0.2"), port}, error);
    EXPECT_TRUE(error) << "not bound to every address";
    EXPECT_TRUE(RawPeer(port).connected());
}

TEST_F(RawPeerServer, MovesToAnotherAddressAndKeepsItsSessions) {
    listen();
    RawPeer old(port);
    ASSERT_TRUE(until([&] { return events == "C"; }));
    server->start(loopback(port));
    EXPECT_TRUE(server->started()) << "the same address changes nothing";
    // The new port is held by another listener at first, so that the
    // server cannot have bound it before it is looked at.
    const uint16_t next = freePort();
    asio::io_context context;
    asio::ip::tcp::acceptor holder(context, {asio::ip::make_address_v4("127.0.0.1"), next});
    // An address without a host; the connection below shows that loopback then answers.
    server->start(":" + std::to_string(next));
    // started() speaks of the address asked for last, so it turns false at once, although the
    // session from the old address lives on.
    EXPECT_FALSE(server->started());
    framesFor(std::chrono::milliseconds(150));
    EXPECT_FALSE(server->started()) << "the old address no longer counts";
    holder.close();
    ASSERT_TRUE(until([&] { return server->started(); }));
    EXPECT_TRUE(RawPeer(next).connected());
    // The session made through the old port must still be served after the move.
    old.write(sealedPacket("still here", 1));
    ASSERT_TRUE(until([&] { return payloads.size() == 1; }));
}

TEST_F(RawPeerServer, APortInUseIsRetriedUntilItIsFree) {
    listen();
    const auto second = vek::int_network::createServer("second");
    second->start(loopback(port));
    // Long enough for the second server to have tried the port while the first still holds it.
    framesFor(std::chrono::milliseconds(250));
    EXPECT_FALSE(second->started());
    // Frees the port. The second server goes on trying meanwhile, held by this test's own pointer,
    // and must get it without another start().
    vek::int_network::releaseServers();
    server.reset();
    ASSERT_TRUE(until([&] { return second->started(); }));
}

// A raw listening peer for the client.
TEST_F(TerminalSuite, TheClientReadsSplitAndJoinedPacketsAndLeavesABrokenStream) {
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::make_address_v4("127.0.0.1"), 0});
    const uint16_t port = acceptor.local_endpoint().port();
    const auto client = vek::int_network::createClient("reader");
    std::vector<std::string> payloads;
    std::string events;
    client->handlers.onRx.push_back([&](const std::shared_ptr<SendQuery>& packet) {
        payloads.push_back(packet->resultBytes());
    });
    client->handlers.onConnect.push_back([&](const auto&) { events += "C"; });
    client->handlers.onDisconnect.push_back([&](const auto&) { events += "D"; });
    client->start(loopback(port));
    // accept() blocks and no frames run during it, so the client has to connect without them; its
    // onConnect is seen only in the wait that follows.
    asio::ip::tcp::socket peer = acceptor.accept();
    ASSERT_TRUE(until([&] { return events == "C"; }));
    const std::string a = sealedPacket("one", 1), b = sealedPacket("two", 1);
    // Cuts right behind the size and the kind, so the client knows the length but has to wait for
    // the rest. The other write then joins that rest to a whole second packet.
    asio::write(peer, asio::buffer(a.substr(0, 5)));
    framesFor(std::chrono::milliseconds(20));
    asio::write(peer, asio::buffer(a.substr(5) + b));
    ASSERT_TRUE(until([&] { return payloads.size() == 2; }));
    EXPECT_EQ(payloads, (std::vector<std::string>{"one", "two"}));
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // The size field reads 3, below the smallest packet, so the client must drop the link.
    const std::string garbage("\x03\x00\x00\x00garbage", 11);
    asio::write(peer, asio::buffer(garbage));
    ASSERT_TRUE(until([&] { return events == "CD"; }));
    // And it comes back by itself.
    asio::ip::tcp::socket again = acceptor.accept();
    ASSERT_TRUE(until([&] { return events == "CDC"; }));
}

}  // namespace
}  // namespace terminal_test
