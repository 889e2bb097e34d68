// A client and a server of this process talking over loopback: queries and
// results, the states of queries, the events on the main thread, and what
// happens when the server goes away and comes back.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <stdexcept>

#include "net/terminal/client.h"
#include "net/terminal/packet.h"
#include "net/terminal/send_query.h"
#include "net/terminal/server.h"
#include "terminal_suite.h"
#include "tests/support/stdout_capture.h"

namespace terminal_test {
namespace {

using vek::int_network::Client;
using vek::int_network::createClient;
using vek::int_network::createServer;
using vek::int_network::SendQuery;
using vek::int_network::Server;
using vek::int_network::Session;
using State = SendQuery::State;

// Tests call link() first and then wait with until() for what they expect. The string events
// collects one letter per client event in order, C for connected, D for disconnected and R for a
// packet, so a test can wait for a whole history: "CDC" is a link that dropped and came back. An
// answered query adds an R, so the exact histories are compared before any query is answered.
class ClientServer : public TerminalSuite {
protected:
    // A server on port that answers every query with "re:" and its payload
    // (unless `answering` is false), and a client connected to it.
    void link(bool answering = true) {
        port = freePort();
        server = createServer("server");
        // Handlers go in before start(), so the first connection and the first query already find
        // them.
        server->handlers.onRx.push_back([this](const std::shared_ptr<SendQuery>& query) {
            received.push_back(query);
            // This is the member, read each time a query arrives; the parameter of the same name
            // is not captured. The member is set below, before the server starts.
            if (this->answering)
                query->sendResult("re:" + query->resultBytes());
        });
        server->handlers.onConnect.push_back([this](const std::shared_ptr<Session>& s) { serverSessions.push_back(s); });
        this->answering = answering;
        server->start(loopback(port));
        // The server has to listen before the client starts, or the first connect could fail and
        // the link would depend on a retry.
        ASSERT_TRUE(until([&] { return server->started(); }));
        client = createClient("client");
        client->handlers.onConnect.push_back([this](const auto&) { events += "C"; });
        client->handlers.onDisconnect.push_back([this](const auto&) { events += "D"; });
        client->handlers.onRx.push_back([this](const std::shared_ptr<SendQuery>& packet) {
            events += "R";
            clientPackets.push_back(packet);
        });
        client->start(loopback(port));
        // The client's state, its handler and the server's handler are separate signs of one
        // connection. Waiting for all three lets a test send queries and use serverSessions.at(0)
        // straight away.
        ASSERT_TRUE(until([&] { return client->connected() && events == "C" && serverSessions.size() == 1; }));
    }

    uint16_t port = 0;
    bool answering = true;
    std::shared_ptr<Server> server;
    std::shared_ptr<Client> client;
    std::string events;
    // These shared pointers outlive the events that brought them, so a test that takes the server
    // away also clears what it has collected here.
    std::vector<std::shared_ptr<SendQuery>> received, clientPackets;
    std::vector<std::shared_ptr<Session>> serverSessions;
};

TEST_F(ClientServer, AQueryIsAnsweredAndItsResultAlsoReachesTheHandlers) {
    link();
    // The arguments are the payload, the kind (1 a query, 2 a result) and the id. A query passes 0
    // and is given its id.
    const auto query = client->sendQuery("hello", 1, 0);
    ASSERT_TRUE(until([&] { return !query->busy(); }));
    EXPECT_FALSE(query->error());
    EXPECT_EQ(query->resultBytes(), "re:hello");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0]->isQuery());
    EXPECT_EQ(received[0]->id, query->id);
    EXPECT_EQ(received[0]->state(), State::Done);
    EXPECT_EQ(received[0]->session, serverSessions.at(0));
    // The result also arrives as a packet of its own, of kind 2 and with the id of the query it
    // answers. A finished query does not prove that the handler has run, so the packet is waited
    // for separately.
    ASSERT_TRUE(until([&] { return clientPackets.size() == 1; }));
    EXPECT_EQ(clientPackets[0]->kind, 2);
    EXPECT_EQ(clientPackets[0]->id, query->id);
    EXPECT_EQ(clientPackets[0]->resultBytes(), "re:hello");
}

TEST_F(ClientServer, QueriesGoOutInOrderAndEmptyPayloadsArrive) {
    link();
    std::vector<std::shared_ptr<SendQuery>> queries;
    for (int i = 0; i < 20; ++i)
        queries.push_back(client->sendQuery(i == 7 ? "" : std::to_string(i), 1, 0));
    // Only the last query's answer is waited for, yet every result is checked below: the test
    // relies on answers coming back in the order the queries went out.
    ASSERT_TRUE(until([&] { return received.size() == queries.size() && !queries.back()->busy(); }));
    for (size_t i = 0; i < queries.size(); ++i) {
        EXPECT_EQ(received[i]->id, queries[i]->id);
        // Query 7 has an empty payload, so its result is just "re:"; the others give "re:0",
        // "re:1" and so on.
        EXPECT_EQ(queries[i]->resultBytes(), "re:" + (i == 7 ? std::string() : std::to_string(i)));
    }
}

TEST_F(ClientServer, WrongIdsAndAnswersToAnswersAreTheCallersErrors) {
    link();
    EXPECT_THROW(
        {
            try {
                // A query must not bring its own id, here 5. The inner catch checks the text and
                // throws again, so that EXPECT_THROW still sees the exception.
                client->sendQuery("x", 1, 5);
            } catch (const std::logic_error& error) {
                EXPECT_STREQ(error.what(), "bad query id");
                throw;
            }
        },
        std::logic_error);
    const auto query = client->sendQuery("q", 1, 0);
    ASSERT_TRUE(until([&] { return clientPackets.size() == 1; }));
    // This packet is the result of "q", and a result cannot be answered in turn.
    EXPECT_THROW(clientPackets[0]->sendResult("again"), std::invalid_argument);
    // A result with a given id keeps it; one without takes a fresh id.
    EXPECT_EQ(serverSessions.at(0)->sendQuery("r", 2, 5)->id, 5u);
    EXPECT_NE(serverSessions.at(0)->sendQuery("r", 2, 0)->id, 0u);
    EXPECT_THROW(serverSessions.at(0)->sendQuery("r", 1, 5), std::logic_error);
}

TEST_F(ClientServer, AClientWithoutALinkFailsItsQueriesAtOnce) {
    const auto lonely = createClient("lonely");
    EXPECT_EQ(createClient("lonely"), lonely) << "one client per name";
    lonely->start(loopback(freePort()));
    // Nothing listens on the port, so these frames give the client time to try and fail.
    framesFor(std::chrono::milliseconds(150));
    EXPECT_FALSE(lonely->connected());
    const auto query = lonely->sendQuery("nobody", 1, 0);
    // There is no until() before these checks: the query has to be failed already when sendQuery
    // returns, without waiting for the time out.
    EXPECT_FALSE(query->busy());
    EXPECT_TRUE(query->error());
}

// A server that keeps the link and answers nothing (paused, stalled): the
// client says so, naming where it asked, once for queries that keep
// timing out.
TEST_F(ClientServer, AnUnansweredQueryFailsAfterTheTimeOut) {
    link(false);
    test_support::StdoutCapture log;
    const auto query = client->sendQuery("ignored", 1, 0);
    // Written means that the query has left and is still busy, waiting for its answer. Seeing this
    // state first shows that the later error is not the immediate one of a client without a link.
    ASSERT_TRUE(until([&] { return query->state() == State::Written; }));
    ASSERT_TRUE(until([&] { return !query->busy(); }));
    EXPECT_TRUE(query->error());
    EXPECT_GE(vek::int_network::steadyMs() - query->created, settings.queryTimeoutMs);
    // A second time out in a row, which must add no line of its own.
    const auto later = client->sendQuery("ignored too", 1, 0);
    ASSERT_TRUE(until([&] { return !later->busy(); }));
    const std::string line = "client 'client': 1 query to " + loopback(port) + " got no answer in " +
                             std::to_string(settings.queryTimeoutMs) + " ms\n";
    EXPECT_EQ(log.count(line), 1u) << log.text();
    // The count above matches the exact line; this one matches the wording alone, so a second line
    // with another number of queries would be caught too.
    EXPECT_EQ(log.count("got no answer"), 1u) << log.text();
}

// A link that drops is told once on each end, naming the peer and the
// address, and so is its coming back; the failed connects between are not
// told again within the quiet time.
TEST_F(ClientServer, ADroppedLinkIsToldOnceOnEachEndAndSoIsItsComingBack) {
    link();
    {
        SCOPED_TRACE("the server goes");
        test_support::StdoutCapture log;
        server.reset();
        // The sessions are let go together with the server, so that no pointer held here keeps the
        // old link's objects alive.
        serverSessions.clear();
        vek::int_network::releaseServers();
        ASSERT_TRUE(until([&] { return events == "CD"; }));
        framesFor(std::chrono::milliseconds(500));  // failed connects meanwhile
        // The client is not started again: it has to find the new server on the same port by its
        // own retries.
        server = createServer("server");
        server->start(loopback(port));
        ASSERT_TRUE(until([&] { return events == "CDC"; }));
        EXPECT_EQ(log.count("client 'client': the link to " + loopback(port) + " dropped: "), 1u) << log.text();
        EXPECT_EQ(log.count("client 'client': the link to " + loopback(port) + " is up\n"), 1u) << log.text();
        EXPECT_EQ(log.count("connect error: "), 0u) << log.text();
    }
    {
        SCOPED_TRACE("the client goes");
        test_support::StdoutCapture log;
        int sessions = 0;
        server->handlers.onConnect.push_back([&](const auto&) { ++sessions; });
        client.reset();
        vek::int_network::releaseClients();
        // The port after the colon is the client's own, chosen by the system, so the text is
        // matched only up to there.
        const std::string dropped = "server 'server' on " + loopback(port) + ": the link from 127.0.0.1:";
        ASSERT_TRUE(until([&] { return log.contains(dropped); })) << log.text();
        createClient("again")->start(loopback(port));
        ASSERT_TRUE(until([&] { return sessions == 1; }));
        // A few more frames let a repeated line show up before the lines are counted.
        framesFor(std::chrono::milliseconds(100));
        EXPECT_EQ(log.count(dropped), 1u) << log.text();
        EXPECT_EQ(log.count("server 'server' on " + loopback(port) + ": a link from 127.0.0.1:"), 1u) << log.text();
    }
}

TEST_F(ClientServer, AResultTheClientSendsIsDoneOnceWritten) {
    link();
    // The roles are turned round here: the server asks through its session and the client answers.
    const auto fromServer = serverSessions.at(0)->sendQuery("ask", 1, 0);
    ASSERT_TRUE(until([&] { return clientPackets.size() == 1; }));
    ASSERT_TRUE(clientPackets[0]->isQuery());
    const auto answer = clientPackets[0]->sendResult("told");
    // Nothing answers a result, so it ends as Done once it is written, while the server's query
    // ends only when that result arrives.
    ASSERT_TRUE(until([&] { return !answer->busy() && !fromServer->busy(); }));
    EXPECT_EQ(answer->state(), State::Done);
    EXPECT_EQ(fromServer->state(), State::Done) << "a server session matches results to its queries";
    EXPECT_EQ(fromServer->resultBytes(), "told");
}

TEST_F(ClientServer, AServerThatGoesAwayFailsWaitingQueriesAndTheClientComesBackWhenItReturns) {
    link(false);
    const auto waiting = client->sendQuery("waits", 1, 0);
    // The query has to be on its way and unanswered when the server goes; otherwise the test would
    // not cover a waiting query.
    ASSERT_TRUE(until([&] { return waiting->state() == State::Written; }));
    server.reset();
    received.clear();
    serverSessions.clear();
    vek::int_network::releaseServers();
    ASSERT_TRUE(until([&] { return events == "CD"; }));
    // Checked without a further wait: by the time the disconnect has been told, the query that
    // waited on that link has failed.
    EXPECT_TRUE(waiting->error());
    EXPECT_FALSE(client->connected());
    EXPECT_TRUE(client->sendQuery("meanwhile", 1, 0)->error());

    server = createServer("server");
    server->handlers.onRx.push_back([](const std::shared_ptr<SendQuery>& query) { query->sendResult("back"); });
    server->start(loopback(port));
    // The second C comes from the client's own reconnecting, as start() is not called on it again.
    ASSERT_TRUE(until([&] { return events == "CDC" && client->connected(); }));
    const auto again = client->sendQuery("again", 1, 0);
    ASSERT_TRUE(until([&] { return !again->busy(); }));
    EXPECT_EQ(again->resultBytes(), "back");
}

TEST_F(ClientServer, AClientMovedToAnotherAddressDropsItsLinkQuietlyAndConnectsThere) {
    link();
    const uint16_t otherPort = freePort();
    const auto other = createServer("other");
    other->handlers.onRx.push_back([](const std::shared_ptr<SendQuery>& query) { query->sendResult("other"); });
    other->start(loopback(otherPort));
    ASSERT_TRUE(until([&] { return other->started(); }));
    // Starting with the address already in use must keep the link, so connected() is checked at
    // once, with no frames between.
    client->start(loopback(port));
    EXPECT_TRUE(client->connected()) << "the same address changes nothing";
    client->start(loopback(otherPort));
    // The history is "CC" and not "CDC": a move asked for by the caller raises no disconnect
    // event.
    ASSERT_TRUE(until([&] { return events == "CC" && client->connected(); }));
    const auto query = client->sendQuery("where", 1, 0);
    ASSERT_TRUE(until([&] { return !query->busy(); }));
    // The first server is still running and would have answered "re:where", so this text shows
    // which one the client reached.
    EXPECT_EQ(query->resultBytes(), "other");
}

// A port held by another listener: the server is not started, says why on
// the standard error, and listens once the port is free.
TEST_F(TerminalSuite, AServerWhosePortIsTakenSaysSoAndListensOnceItIsFree) {
    test_support::StdoutCapture errors(std::cerr);
    asio::io_context context;
    // Port 0 lets the system choose a free port, and the acceptor holds it from its construction
    // on. The context never has to run for that.
    auto holder = std::make_unique<asio::ip::tcp::acceptor>(
        context, asio::ip::tcp::endpoint{asio::ip::make_address_v4("127.0.0.1"), 0});
    const uint16_t taken = holder->local_endpoint().port();
    const auto server = createServer("taken");
    server->start(loopback(taken));
    EXPECT_FALSE(server->started());
    // The line names the server and the address it tried.
    ASSERT_TRUE(until([&] {
        return errors.contains("Server exception: server 'taken': bind 127.0.0.1:" + std::to_string(taken) +
                               ": Address already in use\n");
    })) << errors.text();
    // Destroying the acceptor closes its socket and frees the port. The server then has to bind by
    // itself, since start() is not called a second time.
    holder.reset();
    EXPECT_TRUE(until([&] { return server->started(); }));
    vek::int_network::releaseServers();
}

TEST_F(ClientServer, AHandlerAddedDuringAnEventRunsFromTheNextOneOn) {
    link();
    int late = 0;
    bool added = false;
    client->handlers.onRx.push_back([&](const auto&) {
        // The flag lets only the first packet add a handler; without it each packet would add one
        // more.
        if (!added) {
            added = true;
            client->handlers.onRx.push_back([&](const auto&) { ++late; });
        }
    });
    const auto first = client->sendQuery("1", 1, 0);
    ASSERT_TRUE(until([&] { return clientPackets.size() == 1; }));
    EXPECT_EQ(late, 0);
    const auto second = client->sendQuery("2", 1, 0);
    ASSERT_TRUE(until([&] { return clientPackets.size() == 2; }));
    // The first packet adds the handler and leaves late at 0; the second runs it once, giving 1.
    // Adding to the list while it is being run must neither disturb that run nor extend it.
    EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace terminal_test
