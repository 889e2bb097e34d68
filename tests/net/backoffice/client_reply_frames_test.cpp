// How a reply reaches its queries without holding up a frame: it is read on
// the HTTP worker's thread while the main thread's updates go on, and with
// a reply budget its results spread over updates in batch order. A world
// that ends, a client that goes and an HTTP worker that stops while a reply
// is read or handed out lose nothing and break nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "script/tree_codec.h"
#include "tests/net/backoffice/client_suite.h"

namespace backoffice_test {
namespace {

// Holds the thread that reads a reply until the test lets it go (or, should
// the reading ever happen on the test's own thread, until a time-out, so
// that such a fault fails the case instead of hanging it).
class ReadGate {
public:
    // The client's hook.
    void hold() {
        std::unique_lock lock(_mutex);
        _reader = std::this_thread::get_id();
        _entered = true;
        _changed.notify_all();
        _changed.wait_for(lock, std::chrono::seconds(10), [this] { return _open; });
        _left = true;
    }
    void open() {
        std::lock_guard lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    bool entered() const {
        std::lock_guard lock(_mutex);
        return _entered;
    }
    // A reading that began and is held still.
    bool holding() const {
        std::lock_guard lock(_mutex);
        return _entered && !_left;
    }
    std::thread::id reader() const {
        std::lock_guard lock(_mutex);
        return _reader;
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _entered = false;
    bool _open = false;
    bool _left = false;
    std::thread::id _reader;
};

class ReplyFrames : public ClientSuite {
protected:
    // A client whose replies are held by the gate before they are read.
    void makeGatedClient() {
        vek::ClientMain::Settings s = settings();
        s.beforeReplyRead = [gate = gate] { gate->hold(); };
        makeClient(std::move(s));
    }
    // A client with a reply budget of `budgetUs`, measured on `workNow`.
    void makeBudgetedClient(int64_t budgetUs) {
        vek::ClientMain::Settings s = settings();
        s.replyBudgetUs = budgetUs;
        s.workClockUs = [this] { return workNow; };
        makeClient(std::move(s));
    }
    // Queues a query whose done callback notes its position and spends
    // `costUs` of the work clock.
    std::shared_ptr<vek::ClientQuery> askCosting(int position, int64_t costUs) {
        return client->query(0, "f", qm2::serialize(qm2::tree_var_t(int32_t(position))),
                             [this, position, costUs](const std::shared_ptr<vek::ClientQuery>& query) {
                                 doneOrder.push_back(position);
                                 busyWhenCalled = busyWhenCalled || query->busy;
                                 workNow += costUs;
                             });
    }
    // Sends a batch of `count` such queries, positions 0 on, and waits for its reply.
    std::vector<std::shared_ptr<vek::ClientQuery>> sendCosting(int count, int64_t costUs) {
        std::vector<std::shared_ptr<vek::ClientQuery>> batch;
        for (int i = 0; i < count; ++i)
            batch.push_back(askCosting(i, costUs));
        client->update();
        EXPECT_TRUE(pump->runUntil([&] { return client->exchangeState() == vek::ClientMain::Exchange::Done; }));
        return batch;
    }
    void awaitReading() { ASSERT_TRUE(pump->runUntil([&] { return gate->entered(); })); }

    std::shared_ptr<ReadGate> gate = std::make_shared<ReadGate>();
    int64_t workNow = 0;
    std::vector<int> doneOrder;
    bool busyWhenCalled = false;
};

qm2::tree_var_t withCredit(qm2::tree_var_t element, int64_t credit) {
    qm2::tree_var_t info(qm2::makeMap());
    info["credit"] = credit;
    element["info"] = info;
    return element;
}

TEST_F(ReplyFrames, AReplyIsReadOffTheMainThreadWhileItsUpdatesGoOn) {
    makeGatedClient();
    server->onQuery("f", echoParameter);
    auto query = ask("f", 0, qm2::serialize(qm2::tree_var_t("value")));
    client->update();
    awaitReading();
    for (int frame = 0; frame < 3; ++frame) {
        client->update();
        EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Sent) << "nothing has arrived while it is read";
        EXPECT_TRUE(query->busy);
        EXPECT_FALSE(client->hasError());
    }
    EXPECT_TRUE(gate->holding()) << "the updates did not wait for the reading";
    gate->open();
    awaitReply();
    client->update();
    EXPECT_NE(gate->reader(), std::this_thread::get_id()) << "the reply was read on the main thread";
    EXPECT_FALSE(query->busy);
    EXPECT_EQ(qm2::unserialize(query->data).asString(), "value");
    EXPECT_EQ(doneCalls(0), 1);
}

TEST_F(ReplyFrames, ABudgetSpreadsTheDoneCallbacksOverUpdatesInBatchOrder) {
    makeBudgetedClient(1000);
    server->onQuery("f", echoParameter);
    const std::vector<std::shared_ptr<vek::ClientQuery>> batch = sendCosting(8, 400);
    auto later = ask("f");

    // 400 us a call against 1000 us an update: three calls, then the budget is spent.
    const std::vector<std::vector<int>> expected = {{0, 1, 2}, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5, 6, 7}};
    for (size_t update = 0; update < expected.size(); ++update) {
        client->update();
        EXPECT_EQ(doneOrder, expected[update]) << "after update " << update + 1;
        const bool last = update + 1 == expected.size();
        EXPECT_EQ(client->pendingCount(), last ? 0u : 1u) << "the next batch goes out with the update that finishes this one";
        EXPECT_EQ(client->exchangeState(), last ? vek::ClientMain::Exchange::Sent : vek::ClientMain::Exchange::Done);
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(batch[i]->busy);
        EXPECT_EQ(qm2::unserialize(batch[i]->data).asInteger(), i);
    }
    awaitReply();
    client->update();
    EXPECT_FALSE(later->busy);
    EXPECT_EQ(doneCalls(0), 1);
}

TEST_F(ReplyFrames, AQueryStaysBusyUntilItsDoneCallbackIsCalledThoughItsResultIsWritten) {
    makeBudgetedClient(1000);
    server->onQuery("f", echoParameter);
    std::vector<std::shared_ptr<vek::ClientQuery>> batch;
    for (int i = 0; i < 4; ++i)
        batch.push_back(askCosting(i, 600));
    auto withoutDone = client->query(0, "f", qm2::serialize(qm2::tree_var_t(int32_t(4))));
    client->update();
    awaitReply();

    // 600 us a call against 1000 us an update: two calls, the results of all five written.
    client->update();
    ASSERT_EQ(doneOrder, (std::vector<int>{0, 1}));
    const std::vector<bool> busy = {false, false, true, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(batch[i]->busy, busy[i]) << "query " << i;
        EXPECT_EQ(qm2::unserialize(batch[i]->data).asInteger(), i) << "query " << i;
    }
    EXPECT_FALSE(withoutDone->busy) << "a query without a done callback is finished with its result";
    EXPECT_FALSE(busyWhenCalled) << "a done callback sees its query finished";

    // The world that made the rest ends: they are finished as they are handed out.
    client->dropDoneFunctions();
    client->update();
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Idle);
    EXPECT_FALSE(batch[2]->busy);
    EXPECT_FALSE(batch[3]->busy);
    EXPECT_EQ(doneOrder, (std::vector<int>{0, 1}));
}

TEST_F(ReplyFrames, ABudgetSpreadsTheWritingOfALargeBatchAndKeepsItsOrder) {
    makeBudgetedClient(1000);
    server->onQuery("f", echoParameter);
    constexpr int kQueries = 1000;
    const std::vector<std::shared_ptr<vek::ClientQuery>> batch = sendCosting(kQueries, 10);
    int updates = 0;
    size_t calledBefore = 0;
    while (doneOrder.size() < size_t{kQueries} && updates < 100) {
        client->update();
        ++updates;
        EXPECT_EQ(doneOrder.size() - calledBefore, std::min<size_t>(100, kQueries - calledBefore))
            << "10 us a call: a hundred calls an update";
        calledBefore = doneOrder.size();
        // Whatever is still busy is the end of the batch: nothing is written out of order.
        size_t firstBusy = kQueries;
        for (size_t i = 0; i < batch.size(); ++i)
            if (batch[i]->busy) {
                firstBusy = std::min(firstBusy, i);
            } else {
                EXPECT_LT(i, firstBusy) << "query " << i << " was written before an earlier one";
            }
        EXPECT_GE(firstBusy, doneOrder.size()) << "a done callback ran before its query had its result";
    }
    EXPECT_EQ(updates, 10);
    for (int i = 0; i < kQueries; ++i) {
        ASSERT_EQ(doneOrder[i], i);
        ASSERT_EQ(qm2::unserialize(batch[i]->data).asInteger(), i);
    }
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Idle);
}

TEST_F(ReplyFrames, ASpreadReplyKeepsTheFirstErrorAndTheLastInfoAndCallsOnlyTheAnswered) {
    makeBudgetedClient(1000);
    // Long enough that its writing, too, spreads over updates.
    constexpr int kQueries = 130;
    std::vector<qm2::tree_var_t> elements;
    for (int i = 0; i < kQueries; ++i)
        elements.push_back(i == 1     ? resultWithError(501, "first")
                           : i == 100 ? resultWithError(600, "second")
                                      : resultWithData(int32_t(i)));
    elements.front() = withCredit(elements.front(), 100);
    elements.back() = withCredit(elements.back(), 600);
    answerWith(replyOf("", elements));
    // 600 us a call against 1000 us an update: two calls an update.
    const std::vector<std::shared_ptr<vek::ClientQuery>> batch = sendCosting(kQueries, 600);
    int updates = 0;
    while (client->exchangeState() == vek::ClientMain::Exchange::Done && updates < 1000) {
        client->update();
        ++updates;
    }
    EXPECT_EQ(updates, (kQueries - 2) / 2);
    std::vector<int> answered;
    for (int i = 0; i < kQueries; ++i) {
        EXPECT_FALSE(batch[i]->busy);
        if (i == 1 || i == 100) {
            EXPECT_EQ(batch[i]->errorCode, i == 1 ? 501 : 600);
            continue;
        }
        answered.push_back(i);
        EXPECT_FALSE(batch[i]->error);
        EXPECT_EQ(qm2::unserialize(batch[i]->data).asInteger(), i);
    }
    EXPECT_EQ(doneOrder, answered) << "each answered query's callback once, in batch order";
    EXPECT_EQ(client->getErrorCode(), 501) << "the first error since the reset stays";
    EXPECT_EQ(client->getErrorText(), "first");
    EXPECT_EQ(client->getInfo().credit, 600) << "the later element's info overwrites";
}

TEST_F(ReplyFrames, AWorldThatEndsWhileItsReplyIsReadLosesOnlyItsDoneCallbacks) {
    makeGatedClient();
    qm2::tree_var_t reply = replyOf("", {resultWithData(qm2::tree_var_t("kept"))});
    reply["time"] = int64_t(1700000000000);
    answerWith(reply);
    auto query = ask("f");
    client->update();
    awaitReading();
    // The world that made the query ends; the next one queues its own.
    client->dropDoneFunctions();
    auto next = ask("f");
    client->update();
    EXPECT_EQ(client->pendingCount(), 1u) << "one batch at a time";
    gate->open();
    awaitReply();
    client->update();
    EXPECT_FALSE(query->busy);
    EXPECT_FALSE(query->error);
    EXPECT_EQ(qm2::unserialize(query->data).asString(), "kept");
    EXPECT_EQ(doneCalls(0), 0) << "the ended world's callback is not called";
    EXPECT_GE(client->getServerTime(), int64_t(1700000000000)) << "the reply's clock is taken";
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Sent) << "the next world's query went out";
    awaitReply();
    client->update();
    EXPECT_FALSE(next->busy);
    EXPECT_EQ(doneCalls(1), 1);
}

TEST_F(ReplyFrames, AWorldThatEndsWhileItsReplyIsHandedOutLosesOnlyItsDoneCallbacks) {
    makeBudgetedClient(1000);
    server->onQuery("f", echoParameter);
    const std::vector<std::shared_ptr<vek::ClientQuery>> batch = sendCosting(6, 600);
    client->update();
    ASSERT_EQ(doneOrder, (std::vector<int>{0, 1}));
    client->dropDoneFunctions();
    client->update();
    EXPECT_EQ(client->exchangeState(), vek::ClientMain::Exchange::Idle);
    EXPECT_EQ(doneOrder, (std::vector<int>{0, 1}));
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(batch[i]->busy);
        EXPECT_EQ(qm2::unserialize(batch[i]->data).asInteger(), i) << "every query keeps its result";
    }
}

TEST_F(ReplyFrames, AClientReleasedWhileItsReplyIsReadGoesAtOnceAndHarmlessly) {
    makeGatedClient();
    server->onQuery("f", echoParameter);
    std::weak_ptr<vek::ClientQuery> query = ask("f");
    client->update();
    awaitReading();
    client.reset();
    EXPECT_TRUE(gate->holding()) << "releasing the client did not wait for the reading";
    gate->open();
    // The worker ends that reading before it takes the next transfer.
    makeClient();
    auto after = ask("f", 0, qm2::serialize(qm2::tree_var_t(int32_t(7))));
    exchange();
    EXPECT_EQ(qm2::unserialize(after->data).asInteger(), 7);
    EXPECT_FALSE(gate->holding());
    EXPECT_TRUE(query.expired()) << "nothing keeps the released client's batch";
}

TEST_F(ReplyFrames, AReplyReadWhileTheHttpWorkerStopsIsStillHandedOut) {
    makeGatedClient();
    server->onQuery("f", echoParameter);
    auto query = ask("f", 0, qm2::serialize(qm2::tree_var_t(int32_t(3))));
    client->update();
    awaitReading();
    // The process ends: the worker's stop lets the reading under way finish.
    std::thread opener([gate = gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->open();
    });
    engine::HttpRequestTask::release();
    opener.join();
    awaitReply();
    client->update();
    EXPECT_FALSE(query->busy);
    EXPECT_EQ(qm2::unserialize(query->data).asInteger(), 3);
    EXPECT_EQ(doneCalls(0), 1);
    client.reset();
    engine::HttpRequestTask::init();
}

}  // namespace
}  // namespace backoffice_test
