// The kiosk credit through the back-office client to a kiosk service behind
// a loopback back-office server: what the server receives, each result
// code's group, failed exchanges and errors of the service, the open
// transfer across a restart, and an answer that arrives after the kiosk
// credit is gone.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "board/kiosk/backoffice_query_sink.h"
#include "board/memory/error_states.h"
#include "kiosk_cabinet.h"
#include "net/backoffice/client_main.h"
#include "tests/net/backoffice/client_suite.h"

namespace {

using board::TCreditFrom;
using kiosk_test::FakeKioskService;
using kiosk_test::KioskCabinet;
using qm2::tree_var_t;

// Routes the server's "vlt_credit" queries to a kiosk service that each test chooses, and keeps
// every such query for inspection. A test sets the answer first, then sends a transfer and lets
// exchange() carry it to the server and back.
class KioskOverBackOffice : public backoffice_test::ClientSuite {
protected:
    void SetUp() override {
        ClientSuite::SetUp();
        server->onQuery("vlt_credit", [this](const tree_var_t& query) {
            // Held for the whole call, so a query is recorded and answered in one step against a
            // test that swaps the service. The service must be set by then: calling an empty
            // std::function throws.
            std::lock_guard hold(_mutex);
            seen.push_back(query);
            return _kioskService(backoffice_test::queryParameter(query));
        });
        makeClient();
        // The query sink is built without being given a client, so a new client has to be
        // installed here as the instance. Tests that call makeClient again repeat this step.
        vek::ClientMain::setInstance(client);
    }
    void TearDown() override {
        // The instance is static and would outlast the fixture, so it is cleared before the base
        // class takes down the rest.
        vek::ClientMain::setInstance(nullptr);
        ClientSuite::TearDown();
    }

    // The service answers every query with this result, echoing the query.
    void answerResult(int64_t result) {
        std::lock_guard hold(_mutex);
        // The result is captured by value because the function runs after this call has returned.
        // The echo is built from the query being answered, so its amounts, source and check flag
        // fit both a first send and a re-send.
        _kioskService = [result](const tree_var_t& sent) {
            tree_var_t reply(qm2::makeMap());
            reply["ret"] = FakeKioskService::echo(sent, result);
            return backoffice_test::resultWithData(reply);
        };
    }
    void answerWithElement(tree_var_t element) {
        std::lock_guard hold(_mutex);
        _kioskService = [element](const tree_var_t&) { return element; };
    }
    // Returns a copy made under the lock. At least one query must have arrived, since back() on an
    // empty vector is undefined.
    tree_var_t lastSeen() {
        std::lock_guard hold(_mutex);
        return seen.back();
    }

    std::vector<tree_var_t> seen;

private:
    std::mutex _mutex;
    std::function<tree_var_t(const tree_var_t&)> _kioskService;
};

// Handing this to KioskCabinet makes its queries bypass the cabinet's own fake service, which is
// used only when no sink is given.
std::shared_ptr<board::KioskQuerySink> backOffice() { return std::make_shared<board::BackOfficeQuerySink>(); }

TEST_F(KioskOverBackOffice, TheServerReceivesTheFirstTransfer) {
    KioskCabinet c(backOffice());
    answerResult(1);
    ASSERT_TRUE(c.kiosk->SendChanges(120, 0, TCreditFrom::Key));
    exchange();
    const tree_var_t query = lastSeen();
    EXPECT_EQ(query["app"].asInteger(), 1000);
    EXPECT_EQ(query["func"].asString(), "vlt_credit");
    const tree_var_t sent = backoffice_test::queryParameter(query);
    const board::VltKey key = c.key();
    // The key's first two words travel as one number, the first from bit 16 up: 0x1234 and 0x5678
    // would give 0x12345678. The cast comes before the shift so that it is done in 64 bits.
    EXPECT_EQ(sent["x_k1"].asInteger64(), int64_t(key[0]) << 16 | key[1]);
    EXPECT_EQ(sent["x_sn"].asInteger(), KioskCabinet::kSerial);
    const kiosk_test::PlainBlock plain = FakeKioskService::plainBlock(sent, key, c.serial, KioskCabinet::constants());
    EXPECT_EQ(plain.in, 120);
    EXPECT_EQ(plain.sequence, 1);
    // The confirmation moves the sequence from 1 to 2 and clears the pending 120, which now shows
    // in the lifetime meter.
    EXPECT_EQ(c.record(), (board::VltRecord{2, 2, 0, 0}));
    EXPECT_EQ(c.memory->lifetimeMeters().eepromIn, 120u);
    EXPECT_FALSE(c.kiosk->isBusy());
}

TEST_F(KioskOverBackOffice, EachResultCodeClosesBooksOrKeepsTheTransfer) {
    const struct {
        int64_t result;
        int32_t sequence;  // after the answer; 1 stays open
    } rows[] = {{0, 1}, {1, 2}, {2, 0}, {3, 2}, {4, 0}, {5, 0}, {6, 0}, {7, 2}, {8, 1}, {9, 1}, {257, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.result);
        // Each row needs a cabinet of its own, because a transfer left open by one result would
        // make the next SendChanges fail.
        KioskCabinet c(backOffice());
        answerResult(row.result);
        ASSERT_TRUE(c.kiosk->SendChanges(0, 0, TCreditFrom::Empty));
        exchange();
        EXPECT_EQ(c.record().sequence, row.sequence);
        EXPECT_EQ(c.memory->isErrorState(board::kErrorVltInternal), row.sequence == 1);
    }
}

// An error of the service for the query, an HTTP failure, or no server at
// all: the query ends with its error, busy falls and the kiosk error state
// records the amount, while the transfer stays open; its re-send after a
// restart is booked once.
TEST_F(KioskOverBackOffice, FailedExchangesEndTheQueryAndLeaveTheTransferForTheResend) {
    struct Row {
        const char* what;
        // Runs once the cabinet exists but before the transfer is sent, so the fault hits the
        // first exchange. The service's own error code reaches the client unchanged, while the
        // other two faults both end as kNoConnection.
        std::function<void()> fault;
        int32_t clientError;
    };
    const Row rows[] = {
        {"the service's error for the query",
         [this] { answerWithElement(backoffice_test::resultWithError(17, "kiosk busy")); }, 17},
        {"HTTP 503",
         [] {
             server->onRequest([](const tree_var_t&) {
                 backoffice_test::BackOfficeTestServer::Answer answer;
                 answer.httpStatus = 503;
                 return answer;
             });
         },
         vek::ClientMain::kNoConnection},
        {"no server",
         [this] {
             vek::ClientMain::Settings s = settings();
             // Only the client's copy of the settings is changed. The test server stays up, and a
             // client made with the default settings reaches it again for the re-send.
             s.urlTemplate = "http://127.0.0.1:1/%s";
             makeClient(s);
             vek::ClientMain::setInstance(client);
         },
         vek::ClientMain::kNoConnection},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        makeClient();
        vek::ClientMain::setInstance(client);
        KioskCabinet c(backOffice());
        row.fault();
        ASSERT_TRUE(c.kiosk->SendChanges(90, 0, TCreditFrom::Key));
        exchange();
        EXPECT_EQ(client->getErrorCode(), row.clientError);
        // A failed query is settled when the kiosk credit next looks, so the frame step comes
        // before the checks of busy and the error states.
        c.kiosk->frameUpdate();
        // Sequence 1 with 90 still pending is what the re-send needs: the service may have booked
        // the amount even though no answer came.
        EXPECT_EQ(c.record(), (board::VltRecord{2, 1, 90, 0}));
        EXPECT_FALSE(c.kiosk->isBusy());
        EXPECT_TRUE(c.memory->isErrorState(board::kErrorKioskSendIn));
        EXPECT_FALSE(c.memory->isErrorState(board::kErrorVltInternal));

        c.restart();
        makeClient();
        vek::ClientMain::setInstance(client);
        // Removes the handler set for HTTP 503. Left in place, it would answer the re-send and the
        // following rows as well.
        server->onRequest(nullptr);
        answerResult(1);
        // SendWaited returns 1 when it has sent an open transfer again. That query carries
        // "check", which tells the service it may have seen the transfer before.
        ASSERT_EQ(c.kiosk->SendWaited(), 1);
        exchange();
        EXPECT_TRUE(backoffice_test::queryParameter(lastSeen())["check"].asBool());
        EXPECT_EQ(c.record(), (board::VltRecord{2, 2, 0, 0}));
        // The meter shows 90 and not 180: the failed attempt booked nothing, and only the answered
        // re-send counts.
        EXPECT_EQ(c.memory->lifetimeMeters().eepromIn, 90u);
        EXPECT_FALSE(c.kiosk->isBusy());
    }
}

// The exchange itself succeeds here, so the fault lies in the content of the answer: it raises the
// internal error instead of the send error of a failed exchange, and the transfer stays open.
TEST_F(KioskOverBackOffice, ReplyWithoutRetIsAnInternalError) {
    KioskCabinet c(backOffice());
    answerWithElement(backoffice_test::resultWithData(tree_var_t(qm2::makeMap())));
    ASSERT_TRUE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
    exchange();
    EXPECT_TRUE(c.memory->isErrorState(board::kErrorVltInternal));
    EXPECT_EQ(c.record().sequence, 1);
}

TEST_F(KioskOverBackOffice, AnswerAfterTheKioskCreditIsGoneDoesNothing) {
    KioskCabinet c(backOffice());
    answerResult(1);
    ASSERT_TRUE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
    c.kiosk.reset();  // the host's release, with the query still queued
    exchange();
    // The query still reaches the server and is confirmed there, but nothing is left to book the
    // answer. The record keeps sequence 1, so the transfer remains open for a later re-send.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(c.record().sequence, 1);
    EXPECT_FALSE(c.memory->hasErrorState());
}

}  // namespace
