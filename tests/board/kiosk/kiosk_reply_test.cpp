// How the kiosk credit takes the service's answer: each result code's group,
// the echo checks, missing and malformed fields, bookings the memory
// refuses, and the open transfer across a restart.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "base/params_settings.h"
#include "board/memory/error_states.h"
#include "script/tree_codec.h"
#include "kiosk_cabinet.h"
#include "tests/support/stdout_capture.h"

namespace {

using board::TCreditFrom;
using kiosk_test::FakeKioskService;
using kiosk_test::KioskCabinet;
using qm2::tree_var_t;

uint32_t adminFigure(board::XMemory& m, size_t at) {
    board::XMemoryLock hold(m, false);
    return board::layout::get<uint32_t>(m.image(), board::layout::kCredit.at(board::layout::credit::kAdminBlock + at));
}

// The last error written to the log: its code and value.
std::pair<int, int64_t> lastError(board::XMemory& m) {
    const auto log = m.errorLog();
    return log.empty() ? std::pair<int, int64_t>{-1, 0} : std::pair<int, int64_t>{log.back().kind, log.back().value};
}

TEST(KioskReply, EachResultCodeClosesBooksOrKeepsTheTransfer) {
    enum class Effect { Done, Refused, Invalid };
    struct Row {
        int64_t result;
        Effect effect;
    };
    const Row rows[] = {{0, Effect::Invalid}, {1, Effect::Done},    {2, Effect::Refused}, {3, Effect::Done},
                        {4, Effect::Refused}, {5, Effect::Refused}, {6, Effect::Refused}, {7, Effect::Done},
                        {8, Effect::Invalid}, {9, Effect::Invalid}, {257, Effect::Done}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.result);
        KioskCabinet c;
        ASSERT_TRUE(c.memory->incCredit(1000, TCreditFrom::CoinA));
        ASSERT_TRUE(c.kiosk->SendChanges(0, 300, TCreditFrom::Key));
        FakeKioskService::answer(c.service->last(), FakeKioskService::echo(c.service->last(), row.result));
        EXPECT_FALSE(c.kiosk->isBusy() && row.effect != Effect::Invalid);
        switch (row.effect) {
            case Effect::Done:
                EXPECT_EQ(c.record(), (board::VltRecord{2, 2, 0, 0}));
                EXPECT_EQ(c.memory->getCredit(), 1000u);  // the service moved the money itself
                EXPECT_EQ(adminFigure(*c.memory, board::layout::block::kHandOut), 300u);
                EXPECT_FALSE(c.memory->hasErrorState());
                break;
            case Effect::Refused:
                EXPECT_EQ(c.record(), (board::VltRecord{2, 0, 0, 0}));
                EXPECT_EQ(adminFigure(*c.memory, board::layout::block::kHandOut), 0u);
                EXPECT_TRUE(c.memory->isErrorState(board::kErrorKioskSendOut));
                EXPECT_EQ(lastError(*c.memory), (std::pair<int, int64_t>{28, 300}));
                break;
            case Effect::Invalid:
                EXPECT_EQ(c.record(), (board::VltRecord{2, 1, 0, 300}));
                EXPECT_TRUE(c.memory->isErrorState(board::kErrorVltInternal));
                EXPECT_EQ(adminFigure(*c.memory, board::layout::block::kHandOut), 0u);
                break;
        }
    }
}

TEST(KioskReply, DoneInTransferBooksItsMetersAndKeepsTheBalance) {
    KioskCabinet c;
    ASSERT_TRUE(c.memory->incCredit(40, TCreditFrom::CoinA));
    ASSERT_TRUE(c.kiosk->SendChanges(250, 0, TCreditFrom::Key));
    const size_t events = c.memory->eventLog().size();
    FakeKioskService::answer(c.service->last(), FakeKioskService::echo(c.service->last(), 1));
    EXPECT_EQ(c.memory->getCredit(), 40u);
    EXPECT_EQ(adminFigure(*c.memory, board::layout::block::kHandIn), 250u);
    EXPECT_EQ(c.memory->lifetimeMeters().eepromIn, 290u);
    EXPECT_GT(c.memory->eventLog().size(), events);
    EXPECT_EQ(c.record().sequence, 2);
}

TEST(KioskReply, RefusedInAndAllOutRecordTheirAmounts) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(60, 0xFFFFFFFF, TCreditFrom::Key));
    FakeKioskService::answer(c.service->last(), FakeKioskService::echo(c.service->last(), 4));
    const auto log = c.memory->errorLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].kind, 28);
    EXPECT_EQ(log[0].value, 0);  // all credit
    EXPECT_EQ(log[1].kind, 27);
    EXPECT_EQ(log[1].value, 60);
    EXPECT_EQ(c.record(), (board::VltRecord{2, 0, 0, 0}));
    // The next transfer takes the same odd sequence again, and is the first one.
    ASSERT_TRUE(c.kiosk->SendChanges(5, 0, TCreditFrom::Key));
    EXPECT_EQ(c.record().sequence, 1);
    EXPECT_TRUE(c.sent().find(std::string("x_k1")) != nullptr);
}

TEST(KioskReply, AllCreditOutBooksTheAmountTheServiceReports) {
    KioskCabinet c;
    ASSERT_TRUE(c.memory->incCredit(900, TCreditFrom::CoinA));
    ASSERT_TRUE(c.kiosk->SendChanges(0, 0xFFFFFFFF, TCreditFrom::Key));
    tree_var_t ret = FakeKioskService::echo(c.service->last(), 1);
    ret["outCredit"] = tree_var_t(int32_t(870));
    FakeKioskService::answer(c.service->last(), ret);
    EXPECT_EQ(adminFigure(*c.memory, board::layout::block::kHandOut), 870u);
    EXPECT_EQ(c.memory->getCredit(), 900u);
    EXPECT_FALSE(c.memory->hasErrorState());
}

// An out-amount of 0xFFFFFFFF (the all-credit -1 echoed back, or the same
// value unsigned) names no amount the balance could give: the reply is
// refused before anything is booked, and the transfer stays open.
TEST(KioskReply, AllCreditOutAnsweredWithTheLargestAmountBooksNothing) {
    const tree_var_t answers[] = {tree_var_t(int32_t(-1)), tree_var_t(int64_t(0xFFFFFFFF))};
    for (const tree_var_t& out : answers) {
        SCOPED_TRACE(out.asInteger64());
        KioskCabinet c;
        ASSERT_TRUE(c.memory->incCredit(900, TCreditFrom::CoinA));
        ASSERT_TRUE(c.kiosk->SendChanges(0, 0xFFFFFFFF, TCreditFrom::Key));
        tree_var_t ret = FakeKioskService::echo(c.service->last(), 1);
        ret["outCredit"] = out;
        FakeKioskService::answer(c.service->last(), ret);
        EXPECT_EQ(c.record(), (board::VltRecord{2, 1, 0, 0xFFFFFFFF}));
        EXPECT_EQ(lastError(*c.memory), (std::pair<int, int64_t>{36, 1}));
        EXPECT_FALSE(c.memory->isErrorState(board::kErrorKioskSendOut));
        EXPECT_EQ(adminFigure(*c.memory, board::layout::block::kHandOut), 0u);
        EXPECT_EQ(c.memory->getCredit(), 900u);
    }
}

// A confirmed transfer whose booking the memory refuses: the service has
// moved the money, so the transfer closes, and the refusal is kept as the
// kiosk error state of its direction with the amount.
TEST(KioskReply, RefusedBookingAfterConfirmationIsAnErrorStateWithItsAmount) {
    struct Row {
        uint32_t in, out;
        TCreditFrom source;
        uint8_t code;
        int64_t value;
    };
    const Row rows[] = {{75, 0, TCreditFrom::Bet, 27, 75},        // bet is out only
                        {0, 45, TCreditFrom::CoinA, 28, 45},      // coin_a is in only
                        {0x70000000, 0, TCreditFrom::Key, 27, 0x70000000}};  // over the credit ceiling
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        KioskCabinet c;
        ASSERT_TRUE(c.kiosk->SendChanges(row.in, row.out, row.source));
        FakeKioskService::answer(c.service->last(), FakeKioskService::echo(c.service->last(), 1));
        EXPECT_TRUE(c.memory->isErrorState(row.code));
        EXPECT_EQ(lastError(*c.memory), (std::pair<int, int64_t>{row.code, row.value}));
        EXPECT_EQ(c.record().sequence, 2);
        EXPECT_EQ(c.record().pendingIn + c.record().pendingOut, 0u);
    }
}

// A reply the kiosk credit cannot take leaves the transfer open, logs the
// reason and raises error state 36.
TEST(KioskReply, UnusableRepliesKeepTheTransferOpen) {
    struct Row {
        const char* what;
        std::function<void(tree_var_t&)> change;
    };
    const Row rows[] = {
        {"no result", [](tree_var_t& ret) { ret.map().erase(std::string("result")); }},
        {"wrong in", [](tree_var_t& ret) { ret["inCredit"] = tree_var_t(int32_t(11)); }},
        {"no check", [](tree_var_t& ret) { ret["check"] = tree_var_t(true); }},
        {"other source", [](tree_var_t& ret) { ret["from"] = tree_var_t(int32_t(3)); }},
        {"no source", [](tree_var_t& ret) { ret.map().erase(std::string("from")); }},
        {"text amount", [](tree_var_t& ret) { ret["inCredit"] = tree_var_t("10"); }},
        {"negative amount", [](tree_var_t& ret) { ret["inCredit"] = tree_var_t(int64_t(-10)); }},
        {"fractional amount", [](tree_var_t& ret) { ret["inCredit"] = tree_var_t(10.5); }},
        {"wide amount", [](tree_var_t& ret) { ret["inCredit"] = tree_var_t(int64_t(1) << 32); }},
        {"text result", [](tree_var_t& ret) { ret["result"] = tree_var_t("1"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KioskCabinet c;
        ASSERT_TRUE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
        tree_var_t ret = FakeKioskService::echo(c.service->last(), 1);
        row.change(ret);
        FakeKioskService::answer(c.service->last(), ret);
        EXPECT_EQ(c.record(), (board::VltRecord{2, 1, 10, 0}));
        EXPECT_EQ(lastError(*c.memory), (std::pair<int, int64_t>{36, 1}));
        EXPECT_EQ(c.memory->lifetimeMeters().eepromIn, 0u);
    }
}

TEST(KioskReply, UnreadableReplyDataKeepsTheTransferOpen) {
    const std::string replies[] = {"", "\xff\xfe", qm2::serialize(tree_var_t(int32_t(5))),
                                   qm2::serialize(tree_var_t(qm2::makeMap()))};
    for (const std::string& data : replies) {
        KioskCabinet c;
        ASSERT_TRUE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
        FakeKioskService::answerData(c.service->last(), data);
        EXPECT_EQ(c.record().sequence, 1);
        EXPECT_TRUE(c.memory->isErrorState(board::kErrorVltInternal));
    }
}

// The echo of the amounts is only checked for done results; the check flag
// and the source always.
TEST(KioskReply, RefusalWithOtherAmountsStillCloses) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
    tree_var_t ret = FakeKioskService::echo(c.service->last(), 2);
    ret["inCredit"] = tree_var_t(int32_t(0));
    FakeKioskService::answer(c.service->last(), ret);
    EXPECT_EQ(c.record(), (board::VltRecord{2, 0, 0, 0}));
    EXPECT_FALSE(c.memory->isErrorState(board::kErrorVltInternal));
}

TEST(KioskReply, ResendIsAnsweredWithCheck) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
    FakeKioskService::fail(c.service->last());
    ASSERT_EQ(c.kiosk->SendWaited(), 1);
    // A reply to the re-send without "check" is refused.
    tree_var_t ret = FakeKioskService::echo(c.service->last(), 1);
    ret.map().erase(std::string("check"));
    FakeKioskService::answer(c.service->last(), ret);
    EXPECT_EQ(c.record().sequence, 1);
    EXPECT_TRUE(c.memory->isErrorState(board::kErrorVltInternal));
    EXPECT_FALSE(c.kiosk->isBusy());  // its reply was handled, if refused
    ASSERT_EQ(c.kiosk->SendWaited(), 1);
    FakeKioskService::answer(c.service->last(), FakeKioskService::echo(c.service->last(), 1));
    EXPECT_EQ(c.record().sequence, 2);
    EXPECT_EQ(c.memory->lifetimeMeters().eepromIn, 10u);
    EXPECT_FALSE(c.kiosk->isBusy());
}

// An exchange that fails (no connection, an error of the service) ends the
// query: busy falls, and the kiosk error states record the open amounts, as
// soon as the frame step or any call of the script looks. The transfer stays
// open, since the service may have booked it, and its re-send is booked once.
TEST(KioskReply, AFailedExchangeEndsTheQueryWithTheKioskErrorsOfItsAmounts) {
    struct Row {
        const char* what;
        uint32_t in, out;
        TCreditFrom source;
        bool settledByFrame;  // else by the script's isBusy
        std::vector<std::pair<int, int64_t>> errors;
    };
    const Row rows[] = {
        {"credit in", 70, 0, TCreditFrom::Key, true, {{27, 70}}},
        {"credit out", 0, 40, TCreditFrom::Key, false, {{28, 40}}},
        {"all credit out", 0, 0xFFFFFFFF, TCreditFrom::Key, true, {{28, 0}}},
        {"both ways", 30, 20, TCreditFrom::Key, false, {{28, 20}, {27, 30}}},
        {"the empty transfer", 0, 0, TCreditFrom::Empty, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KioskCabinet c;
        ASSERT_TRUE(c.memory->incCredit(100, TCreditFrom::CoinA));
        ASSERT_TRUE(c.kiosk->SendChanges(row.in, row.out, row.source));
        const board::VltRecord open = c.record();
        const size_t errorsBefore = c.memory->errorLog().size();
        FakeKioskService::fail(c.service->last());
        {
            test_support::StdoutCapture log;
            if (row.settledByFrame)
                c.kiosk->frameUpdate();
            EXPECT_FALSE(c.kiosk->isBusy());
            EXPECT_TRUE(log.contains("vlt error: query failed: no connection to server")) << log.text();
        }
        const auto log = c.memory->errorLog();
        std::vector<std::pair<int, int64_t>> errors;
        for (size_t i = errorsBefore; i < log.size(); ++i)
            errors.emplace_back(log[i].kind, log[i].value);
        EXPECT_EQ(errors, row.errors);
        EXPECT_EQ(c.memory->isErrorState(board::kErrorKioskSendIn), row.in != 0);
        EXPECT_EQ(c.memory->isErrorState(board::kErrorKioskSendOut), row.out != 0);
        EXPECT_FALSE(c.memory->isErrorState(board::kErrorVltInternal));
        EXPECT_EQ(c.record(), open);
        EXPECT_FALSE(c.kiosk->SendChanges(5, 0, TCreditFrom::Key));  // still open

        // The service answers the re-send: booked once, the balance as it was.
        ASSERT_EQ(c.kiosk->SendWaited(), 1);
        EXPECT_TRUE(c.kiosk->isBusy());
        tree_var_t ret = FakeKioskService::echo(c.service->last(), 1);
        if (row.out == 0xFFFFFFFF)
            ret["outCredit"] = tree_var_t(int32_t(100));
        FakeKioskService::answer(c.service->last(), ret);
        c.kiosk->frameUpdate();
        EXPECT_FALSE(c.kiosk->isBusy());
        EXPECT_EQ(c.record().sequence, 2);
        EXPECT_EQ(c.kiosk->SendWaited(), 0);
        EXPECT_EQ(c.memory->getCredit(), 100u);
        EXPECT_EQ(adminFigure(*c.memory, board::layout::block::kHandIn), row.in);
        EXPECT_EQ(adminFigure(*c.memory, board::layout::block::kHandOut), row.out == 0xFFFFFFFF ? 100u : row.out);
        EXPECT_EQ(c.memory->errorLog().size(), errorsBefore + row.errors.size());
    }
}

TEST(KioskReply, OpenTransferSurvivesARestartAndIsSentAgain) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(0, 0, TCreditFrom::Empty));
    const board::VltKey key = c.key();
    c.restart();  // the answer never came
    EXPECT_FALSE(c.kiosk->isBusy());
    EXPECT_EQ(c.record(), (board::VltRecord{18, 1, 0, 0}));
    EXPECT_EQ(c.key(), key);
    EXPECT_FALSE(c.kiosk->SendChanges(5, 0, TCreditFrom::Key));
    ASSERT_EQ(c.kiosk->SendWaited(), 1);
    const tree_var_t sent = c.sent();
    EXPECT_TRUE(sent["check"].asBool());
    EXPECT_EQ(sent["from"].asInteger(), 18);
    EXPECT_EQ(sent["x_k1"].asInteger64(), int64_t(key[0]) << 16 | key[1]);
    EXPECT_EQ(c.plain(c.service->last()).sequence, 1);
    FakeKioskService::answer(c.service->last(), FakeKioskService::echo(c.service->last(), 3));
    EXPECT_EQ(c.record(), (board::VltRecord{18, 2, 0, 0}));
    EXPECT_FALSE(c.memory->hasErrorState());
}

// The image file keeps the open transfer too: the board goes away, the
// next committed change stores the image in file mode, and the next start
// reads the transfer back from the file and sends it again.
TEST(KioskReply, OpenTransferSurvivesInTheImageFile) {
    char pattern[] = "/tmp/kiosk-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const std::unique_ptr<const char, void (*)(const char*)> removeFolder(
        pattern, [](const char* path) { std::filesystem::remove_all(path); });
    KioskCabinet c;
    c.memory = std::make_unique<board::XMemory>();
    c.memory->openStorage(folder, base::defaultSlotFileParams());
    c.memory->setBoard(c.board);
    c.kiosk = board::TKioskCredit::create(c.services());
    ASSERT_TRUE(c.kiosk->SendChanges(45, 0, TCreditFrom::Key));
    c.memory->setBoard(nullptr);
    ASSERT_TRUE(c.memory->incCredit(5, TCreditFrom::CoinA));

    c.kiosk.reset();
    c.memory = std::make_unique<board::XMemory>();
    c.memory->openStorage(folder, base::defaultSlotFileParams());
    EXPECT_EQ(c.record(), (board::VltRecord{2, 1, 45, 0}));
    c.memory->setBoard(c.board);
    c.kiosk = board::TKioskCredit::create(c.services());
    ASSERT_EQ(c.kiosk->SendWaited(), 1);
    EXPECT_TRUE(c.sent()["check"].asBool());
    EXPECT_EQ(c.sent()["inCredit"].asInteger(), 45);
    FakeKioskService::answer(c.service->last(), FakeKioskService::echo(c.service->last(), 1));
    EXPECT_EQ(c.memory->lifetimeMeters().eepromIn, 50u);
}

TEST(KioskReply, OutAmountOtherThanSentIsRefused) {
    KioskCabinet c;
    ASSERT_TRUE(c.memory->incCredit(100, TCreditFrom::CoinA));
    ASSERT_TRUE(c.kiosk->SendChanges(0, 30, TCreditFrom::Key));
    tree_var_t ret = FakeKioskService::echo(c.service->last(), 1);
    ret["outCredit"] = tree_var_t(int32_t(31));
    FakeKioskService::answer(c.service->last(), ret);
    EXPECT_EQ(c.record(), (board::VltRecord{2, 1, 0, 30}));
    EXPECT_TRUE(c.memory->isErrorState(board::kErrorVltInternal));
}

// A query still queued when the kiosk credit is gone answers into nothing.
TEST(KioskReply, ReplyAfterTheInstanceIsGoneDoesNothing) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
    auto query = c.service->queries.back();
    c.kiosk.reset();
    FakeKioskService::answer(*query, FakeKioskService::echo(*query, 1));
    EXPECT_EQ(c.record().sequence, 1);
    EXPECT_FALSE(c.memory->hasErrorState());
}

// The open transfer in the memory differs from what the service echoes (the
// memory was changed under it): error state 35, and the booking goes on
// from the memory's record.
TEST(KioskReply, EchoDifferentFromTheMemoryRaisesTransferError) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
    {
        board::XMemoryLock hold(*c.memory, true);
        board::VltRecord r = c.memory->vltRecord();
        r.pendingIn = 12;
        c.memory->setVltRecord(r);
    }
    FakeKioskService::answer(c.service->last(), FakeKioskService::echo(c.service->last(), 1));
    EXPECT_TRUE(c.memory->isErrorState(board::kErrorVltTransfer));
    EXPECT_EQ(c.memory->lifetimeMeters().eepromIn, 12u);
    EXPECT_EQ(c.record().sequence, 2);
}

}  // namespace
