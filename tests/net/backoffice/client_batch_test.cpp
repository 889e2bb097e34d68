// How queries are batched and answered: one request per batch in queue
// order, results by position, done callbacks once, the "ping_ms" age rule,
// and nothing sent while a batch is under way.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "script/tree_codec.h"
#include "tests/net/backoffice/client_suite.h"

namespace backoffice_test {
namespace {

// Queries are queued on a client, sent to a test server by update and answered by a later update;
// exchange covers such a round where the steps between do not matter. Tests that look at the state
// in between call update and awaitReply themselves. The requests the server recorded show what was
// sent, while the query objects and the done counts show what came back. The lookup gives null for
// a missing key, which lets a test tell an absent key from an empty value.
const qm2::tree_var_t* key(const qm2::tree_var_t& map, const char* name) { return map.find(std::string(name)); }

TEST_F(ClientSuite, SeveralQueriesGoOutAsOneRequestAndTakeTheirResultsByPosition) {
    makeClient();
    server->onQuery("echo", echoParameter);
    server->onQuery("count", [](const qm2::tree_var_t&) { return resultWithData(int32_t(42)); });
    auto first = ask("echo", 5, qm2::serialize(qm2::tree_var_t("one")));
    auto second = ask("count", 0, qm2::serialize(qm2::tree_var_t(int32_t(1))));
    auto third = ask("echo", 7);
    // A query is busy from the moment it is queued, before anything has been sent.
    EXPECT_TRUE(first->busy);
    exchange();

    const std::vector<qm2::tree_var_t> requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(server->paths().at(0), "/bo/") << "the index is empty once a template exists";
    const qm2::tree_var_t& request = requests[0];
    EXPECT_EQ(key(request, "sid"), nullptr) << "no session yet: no \"sid\" key at all";
    const qm2::TreeVarVector& sent = key(request, "query")->vector();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(key(sent[0], "func")->asString(), "echo");
    EXPECT_EQ(key(sent[0], "app")->asInteger(), 5);
    EXPECT_EQ(key(sent[1], "func")->asString(), "count");
    EXPECT_EQ(key(sent[1], "app"), nullptr) << "application 0 is not sent";
    EXPECT_EQ(key(sent[2], "par"), nullptr) << "an empty parameter is not sent";
    // Query numbers rise by one in queue order, so the three ids are n, n + 1 and n + 2.
    EXPECT_EQ(key(sent[1], "id")->asInteger64(), key(sent[0], "id")->asInteger64() + 1);
    EXPECT_EQ(key(sent[2], "id")->asInteger64(), key(sent[1], "id")->asInteger64() + 1);

    for (const auto& query : {first, second, third}) {
        EXPECT_FALSE(query->busy);
        EXPECT_FALSE(query->error);
    }
    EXPECT_EQ(qm2::unserialize(first->data).asString(), "one");
    EXPECT_EQ(qm2::unserialize(second->data).asInteger(), 42);
    // The third query had no parameter to echo: its answer is a null value and not an error.
    EXPECT_TRUE(qm2::unserialize(third->data).isNull());
    EXPECT_EQ(doneCalls(0) + doneCalls(1) + doneCalls(2), 3);
    EXPECT_FALSE(client->hasError());
}

TEST_F(ClientSuite, NextRequestCarriesTheNextQueryNumber) {
    makeClient();
    server->onQuery("f", echoParameter);
    ask("f");
    exchange();
    ask("f");
    exchange();
    const std::vector<qm2::tree_var_t> requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    const int64_t firstId = key(key(requests[0], "query")->vector().at(0), "id")->asInteger64();
    const int64_t secondId = key(key(requests[1], "query")->vector().at(0), "id")->asInteger64();
    // The numbering belongs to the client and does not start again with each batch.
    EXPECT_EQ(secondId, firstId + 1);
}

TEST_F(ClientSuite, DoneCallbacksRunOnceAndMayQueueFurtherQueries) {
    makeClient();
    server->onQuery("f", echoParameter);
    std::shared_ptr<vek::ClientQuery> followUp;
    int calls = 0;
    client->query(0, "f", {}, [&](const std::shared_ptr<vek::ClientQuery>& query) {
        ++calls;
        EXPECT_FALSE(query->busy);
        // Queued from inside the callback, while update is still at work on the first reply. The
        // client must not hold on to anything there that a new query would change.
        followUp = client->query(0, "f", {});
    });
    exchange();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(followUp);
    EXPECT_EQ(client->pendingCount(), 0u) << "the follow-up went out in the same update";
    awaitReply();
    client->update();
    // The first of these updates takes the follow-up's reply. The second shows that a finished
    // query's callback is not run again.
    client->update();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(followUp->busy);
}

// What a done callback calls may hold a lock of its own and take the
// client's behind it (the kiosk credit does): the client's mutex held
// around the callback would make that order run both ways.
TEST_F(ClientSuite, DoneCallbacksRunWithTheClientsMutexFree) {
    makeClient();
    server->onQuery("f", echoParameter);
    // The temporary lock ends with this statement, so only the pointer to the mutex is kept.
    std::recursive_mutex* clientMutex = client->lock().mutex();
    bool freeInCallback = false;
    client->query(0, "f", {}, [&](const std::shared_ptr<vek::ClientQuery>&) {
        // The mutex is recursive: a try from the client's own thread would succeed even while it
        // is held, so another thread has to ask.
        std::thread other([&] {
            freeInCallback = clientMutex->try_lock();
            if (freeInCallback)
                clientMutex->unlock();
        });
        other.join();
    });
    exchange();
    // The flag starts as false, so the check also fails if the callback never ran.
    EXPECT_TRUE(freeInCallback);
}

TEST_F(ClientSuite, ADoneCallbackThatThrowsLeavesTheClientUsable) {
    makeClient();
    server->onQuery("f", echoParameter);
    client->query(0, "f", {}, [](const std::shared_ptr<vek::ClientQuery>&) { throw std::runtime_error("script failed"); });
    auto after = ask("f");
    client->update();
    awaitReply();
    // The exception passes through update to its caller. By then the whole batch has its results
    // and the state is Idle again, which is why the second query is no longer busy although its
    // callback was skipped.
    EXPECT_THROW(client->update(), std::runtime_error);
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Idle);
    EXPECT_FALSE(after->busy);
    EXPECT_EQ(doneCalls(0), 0) << "the queries after the failing callback keep their result uncalled";
    ask("f");
    exchange();
    // The counts go by calls of ask, so 0 is the skipped query and 1 is this one; the throwing
    // query was made directly and has no count.
    EXPECT_EQ(doneCalls(1), 1);
}

TEST_F(ClientSuite, QueriesQueuedWhileABatchIsUnderWayWaitForItsReply) {
    makeClient();
    server->onQuery("f", echoParameter);
    auto first = ask("f");
    client->update();
    auto second = ask("f");
    // Does nothing for the second query, since the first batch has no reply yet.
    client->update();
    EXPECT_EQ(client->pendingCount(), 1u) << "one batch at a time";
    awaitReply();
    client->update();  // processes the first reply and sends the second batch
    EXPECT_FALSE(first->busy);
    EXPECT_TRUE(second->busy);
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Sent);
    awaitReply();
    client->update();
    EXPECT_FALSE(second->busy);
    EXPECT_EQ(server->requests().size(), 2u);
}

TEST_F(ClientSuite, PingMsHoldsQueriesUntilTheyAreOldEnough) {
    makeClient(settings(500));
    server->onQuery("f", echoParameter);
    // With a limit of 500 ms, the query queued at 1000 is due at 1500 and the one queued at 1200
    // is due at 1700.
    now = 1000;
    auto older = ask("f");
    now = 1200;
    auto younger = ask("f");
    now = 1499;
    client->update();
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Idle) << "499 ms old: not yet";
    now = 1500;
    client->update();
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Sent);
    EXPECT_EQ(client->pendingCount(), 1u) << "the younger query waits behind the older one";
    awaitReply();
    // The reply is taken at once, but the younger query is 499 ms old and starts no new batch. The
    // age rule holds back sending and not receiving.
    now = 1699;
    client->update();
    EXPECT_FALSE(older->busy);
    EXPECT_TRUE(younger->busy);
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Idle);
    now = 1700;
    exchange();
    EXPECT_FALSE(younger->busy);
    ASSERT_EQ(server->requests().size(), 2u);
}

TEST_F(ClientSuite, DroppedDoneFunctionsAreNeverCalled) {
    makeClient();
    server->onQuery("f", echoParameter);
    auto sent = ask("f");
    client->update();
    auto waiting = ask("f");
    // One query is already sent and one still waits, so the functions must be dropped in both
    // places. The queries themselves go on and get their results.
    client->dropDoneFunctions();
    awaitReply();
    client->update();
    awaitReply();
    client->update();
    EXPECT_FALSE(sent->busy);
    EXPECT_FALSE(waiting->busy);
    EXPECT_EQ(doneCalls(0) + doneCalls(1), 0);
}

TEST_F(ClientSuite, QueriesFromOtherThreadsJoinTheQueue) {
    makeClient();
    server->onQuery("f", echoParameter);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Four threads with 25 queries each make 100. A smaller count after the joins would
            // mean that a query was lost while the queue was being changed by two threads at once.
            for (int i = 0; i < 25; ++i)
                client->query(0, "f", {});
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(client->pendingCount(), 100u);
    exchange();
    ASSERT_EQ(server->requests().size(), 1u);
    // All 100 fit into a single request; the batch is not split by count at this size.
    EXPECT_EQ(server->requests()[0].find(std::string("query"))->vector().size(), 100u);
}

}  // namespace
}  // namespace backoffice_test
