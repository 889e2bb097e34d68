// What the kiosk credit sends: refusals before anything is open, the first
// transfer's key words and serial number, the data block the service reads,
// the amounts of each direction, and re-sends of the open transfer.
#include <gtest/gtest.h>

#include <thread>

#include "board/kiosk/kiosk_data_block.h"
#include "kiosk_cabinet.h"

namespace {

using board::TCreditFrom;
using kiosk_test::FakeKioskService;
using kiosk_test::KioskCabinet;
using qm2::tree_var_t;

// Looks for presence alone, so a field sent as 0 or false still counts and stays distinct from one
// left out.
bool has(const tree_var_t& map, const char* key) { return map.find(std::string(key)) != nullptr; }

TEST(KioskSend, RefusedChangesOpenNothing) {
    KioskCabinet c;
    struct Row {
        uint32_t in, out;
        TCreditFrom source;
    };
    // Amounts travel as signed 32-bit values, so 0x80000000 is too large in either direction. An
    // out of 0xFFFFFFFF is accepted elsewhere in these tests and travels as -1; its neighbour
    // 0xFFFFFFFE must still be refused.
    const Row rows[] = {{0, 0, TCreditFrom::Key},          {0x80000000u, 0, TCreditFrom::Key},
                        {0, 0x80000000u, TCreditFrom::Key}, {0, 0xFFFFFFFEu, TCreditFrom::Key}};
    for (const Row& row : rows) {
        EXPECT_FALSE(c.kiosk->SendChanges(row.in, row.out, row.source)) << row.in << " " << row.out;
    }
    EXPECT_TRUE(c.service->queries.empty());
    EXPECT_EQ(c.record(), board::VltRecord{});
    EXPECT_FALSE(c.kiosk->isBusy());
}

TEST(KioskSend, FirstTransferDrawsKeyWordsAndSendsThemWithTheSerial) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(500, 0, TCreditFrom::Key));
    const board::VltKey key = c.key();
    for (uint16_t word : key)
        EXPECT_NE(word, 0);
    const tree_var_t sent = c.sent();
    // Each field packs two 16-bit words, the first in the upper half: 0x1111 and 0x2222 give
    // 0x11112222. Widening to 64 bits before the shift keeps a first word of 0x8000 or more from
    // turning the value negative.
    EXPECT_EQ(sent["x_k1"].asInteger64(), int64_t(key[0]) << 16 | key[1]);
    EXPECT_EQ(sent["x_k2"].asInteger64(), int64_t(key[2]) << 16 | key[3]);
    EXPECT_EQ(sent["x_sn"].asInteger(), KioskCabinet::kSerial);
    EXPECT_EQ(sent["inCredit"].asInteger(), 500);
    EXPECT_EQ(sent["from"].asInteger(), 2);
    EXPECT_FALSE(has(sent, "outCredit"));
    EXPECT_FALSE(has(sent, "check"));
    // The transfer is on record before any answer arrives: source 2, sequence 1, 500 in, 0 out. A
    // re-send depends on this.
    EXPECT_EQ(c.record(), (board::VltRecord{2, 1, 500, 0}));
    EXPECT_TRUE(c.kiosk->isBusy());
}

TEST(KioskSend, KeyWordsAlreadyDrawnAreKept) {
    KioskCabinet c;
    {
        // The inner block releases the lock before SendChanges runs. A zero word counts as not
        // drawn yet, so only the second and fourth words may be filled in.
        board::XMemoryLock hold(*c.memory, true);
        c.memory->setVltKey({0x1111, 0, 0x3333, 0});
    }
    ASSERT_TRUE(c.kiosk->SendChanges(5, 0, TCreditFrom::Key));
    const board::VltKey key = c.key();
    EXPECT_EQ(key[0], 0x1111);
    EXPECT_EQ(key[2], 0x3333);
    EXPECT_NE(key[1], 0);
    EXPECT_NE(key[3], 0);
}

TEST(KioskSend, DataBlockCarriesTheTransferChainedFromKeyAndSerial) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(0, 0xFFFFFFFF, TCreditFrom::Key));
    const std::string data = c.sent()["data"].asString();
    // The fields take 2+1+4+4+2+4+2 = 19 bytes with an empty text, and 5 bytes of padding bring
    // the block to 24.
    EXPECT_EQ(data.size(), 24u);
    const kiosk_test::PlainBlock plain = c.plain(c.service->last());
    EXPECT_EQ(plain.version, 1);
    EXPECT_EQ(plain.source, 2);
    EXPECT_EQ(plain.in, 0);
    EXPECT_EQ(plain.out, -1);
    EXPECT_EQ(plain.textLength, 0);
    EXPECT_EQ(plain.sequence, 1);
    EXPECT_EQ(plain.padding, 5);
    EXPECT_EQ(plain.paddingBytes, "     ");
    EXPECT_EQ(c.sent()["outCredit"].asInteger(), -1);
    // A serial number with a bit more than the chain holds gives another
    // chain: the block no longer reads back.
    const uint32_t unused = ~board::kioskChainB(c.key(), c.serial);
    // If the chain had all its bits set, no bit would be left to add and otherSerial would equal
    // the real serial number.
    ASSERT_NE(unused, 0u);
    // A number ANDed with its negative keeps only its lowest set bit, here the lowest bit that is
    // clear in the chain: a chain ending in binary 0111 yields 1000.
    const auto otherSerial = static_cast<int32_t>(uint32_t(c.serial) | (unused & (0u - unused)));
    const std::string plainBytes = board::kioskPlainRecord({2, 0, -1, 1});
    // The right serial number has to read back first, so that the mismatch below can come only
    // from the changed bit.
    EXPECT_EQ(FakeKioskService::plainBytes(c.service->last(), c.key(), c.serial, KioskCabinet::constants()),
              plainBytes);
    EXPECT_NE(FakeKioskService::plainBytes(c.service->last(), c.key(), otherSerial, KioskCabinet::constants()),
              plainBytes);
}

TEST(KioskSend, EmptyTransferCarriesOnlyTheDataBlock) {
    KioskCabinet c;
    EXPECT_FALSE(c.kiosk->SendChanges(0, 0, TCreditFrom::Key));
    ASSERT_TRUE(c.kiosk->SendChanges(0, 0, TCreditFrom::Empty));
    const tree_var_t sent = c.sent();
    EXPECT_EQ(sent["from"].asInteger(), 18);
    EXPECT_TRUE(has(sent, "data"));
    EXPECT_FALSE(has(sent, "inCredit"));
    EXPECT_FALSE(has(sent, "outCredit"));
    EXPECT_TRUE(has(sent, "x_k1"));
    // The refused call with the Key source used up no sequence number, so the empty transfer is
    // still the first.
    EXPECT_EQ(c.record().sequence, 1);
}

TEST(KioskSend, BothDirectionsGoTogether) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(30, 20, TCreditFrom::Key));
    EXPECT_EQ(c.sent()["inCredit"].asInteger(), 30);
    EXPECT_EQ(c.sent()["outCredit"].asInteger(), 20);
}

// Walks SendWaited through its three results: 0 with nothing open, 2 while the query is still
// running, 1 once a failed transfer has been queued again. A failure ends the query but not the
// transfer, so new changes stay refused until the open one is answered.
TEST(KioskSend, AnOpenTransferRefusesTheNextAndIsSentAgainWithCheck) {
    KioskCabinet c;
    EXPECT_EQ(c.kiosk->SendWaited(), 0);  // nothing open
    ASSERT_TRUE(c.kiosk->SendChanges(70, 0, TCreditFrom::Key));
    EXPECT_EQ(c.kiosk->SendWaited(), 2);  // under way
    EXPECT_FALSE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
    FakeKioskService::fail(c.service->last());
    EXPECT_FALSE(c.kiosk->isBusy());  // the failed query is over, its transfer open
    EXPECT_FALSE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
    EXPECT_EQ(c.kiosk->SendWaited(), 1);
    // The first send and its re-send make two; neither refused call in between may queue anything.
    ASSERT_EQ(c.service->queries.size(), 2u);
    const tree_var_t resent = c.sent();
    EXPECT_TRUE(resent["check"].asBool());
    EXPECT_EQ(resent["inCredit"].asInteger(), 70);
    // Still the first transfer (sequence 1): the x_ fields go again.
    EXPECT_TRUE(has(resent, "x_k1") && has(resent, "x_k2") && has(resent, "x_sn"));
    EXPECT_EQ(c.plain(c.service->last()).sequence, 1);
}

TEST(KioskSend, LaterTransfersAndTheirResendsCarryNoKeyWords) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(70, 0, TCreditFrom::Key));
    FakeKioskService::answer(c.service->last(), FakeKioskService::echo(c.service->last(), 1));
    // The sequence is odd while a transfer is open and even once it is answered: 1 becomes 2 here,
    // and the next transfer opens as 3. Only sequence 1 carries the x_ fields.
    ASSERT_EQ(c.record().sequence, 2);
    ASSERT_TRUE(c.kiosk->SendChanges(0, 40, TCreditFrom::Key));
    EXPECT_FALSE(has(c.sent(), "x_k1") || has(c.sent(), "x_k2") || has(c.sent(), "x_sn"));
    FakeKioskService::fail(c.service->last());
    EXPECT_EQ(c.kiosk->SendWaited(), 1);
    EXPECT_FALSE(has(c.sent(), "x_k1") || has(c.sent(), "x_k2") || has(c.sent(), "x_sn"));
    EXPECT_TRUE(c.sent()["check"].asBool());
    EXPECT_EQ(c.plain(c.service->last()).sequence, 3);
}

TEST(KioskSend, ResendWithoutTheBoardWaits) {
    KioskCabinet c;
    ASSERT_TRUE(c.kiosk->SendChanges(70, 0, TCreditFrom::Key));
    FakeKioskService::fail(c.service->last());
    c.memory->setBoard(nullptr);
    // Same result as for a running query, but here nothing is queued and the record stays open at
    // sequence 1.
    EXPECT_EQ(c.kiosk->SendWaited(), 2);
    EXPECT_EQ(c.service->queries.size(), 1u);
    EXPECT_EQ(c.record().sequence, 1);
}

// Modes 1 and 2 book at once and never ask the service; mode 0 refuses.
TEST(KioskLocalModes, BookAtOnceWithOrWithoutBoard) {
    // Credit is followed through both modes: 300 in, 100 out leaves 200, and an out of 0xFFFFFFFF
    // then takes whatever is left.
    for (bool withBoard : {false, true}) {
        KioskCabinet c;
        c.memory->setLocalServer(true);
        if (!withBoard)
            c.memory->setBoard(nullptr);
        ASSERT_EQ(c.memory->getMode(), withBoard ? 2 : 1);
        EXPECT_TRUE(c.kiosk->SendChanges(300, 0, TCreditFrom::Key));
        EXPECT_EQ(c.memory->getCredit(), 300u);
        EXPECT_TRUE(c.kiosk->SendChanges(0, 100, TCreditFrom::Key));
        EXPECT_EQ(c.memory->getCredit(), 200u);
        // Local booking takes one direction at a time, unlike the service, which accepts both in
        // one transfer.
        EXPECT_FALSE(c.kiosk->SendChanges(10, 10, TCreditFrom::Key));
        EXPECT_TRUE(c.kiosk->SendChanges(0, 0, TCreditFrom::Empty));
        EXPECT_TRUE(c.kiosk->SendChanges(0, 0xFFFFFFFF, TCreditFrom::Key));
        EXPECT_EQ(c.memory->getCredit(), 0u);
        EXPECT_TRUE(c.service->queries.empty());
        EXPECT_FALSE(c.kiosk->isBusy());
        // Local bookings leave the transfer record untouched, so there is nothing to re-send
        // later.
        EXPECT_EQ(c.record(), board::VltRecord{});
    }
}

// This is mode 0: with neither a board nor a local server there is nowhere to book, and the credit
// must not move.
TEST(KioskLocalModes, NoBoardAndNoLocalServerRefuses) {
    KioskCabinet c;
    c.memory->setBoard(nullptr);
    EXPECT_FALSE(c.kiosk->SendChanges(300, 0, TCreditFrom::Key));
    EXPECT_EQ(c.memory->getCredit(), 0u);
    EXPECT_TRUE(c.service->queries.empty());
}

}  // namespace

namespace {

// The board thread takes the memory lock while it may hold its own mutex:
// the serial number must be read while the memory lock is free, or the two
// threads could wait for each other.
TEST(KioskSend, TheSerialNumberIsReadWithoutTheMemoryLock) {
    KioskCabinet c;
    int reads = 0, underLock = 0;
    board::KioskServices services = c.services();
    services.boardSerial = [&] {
        ++reads;
        bool free = false;
        // The probe needs a thread of its own, because a try by the thread that already holds the
        // lock would not show whether others can get it. Joining before `free` is read keeps the
        // two threads from racing on it.
        std::thread other([&] {
            free = c.memory->tryLockMutex();
            // A successful try has taken the lock, so it must be given back or the send under test
            // would block.
            if (free)
                c.memory->unlock(false);
        });
        other.join();
        underLock += free ? 0 : 1;
        return KioskCabinet::kSerial;
    };
    // Replaces the cabinet's own kiosk credit with one that reads its serial number through the
    // probe.
    c.kiosk = board::TKioskCredit::create(services);
    ASSERT_TRUE(c.kiosk->SendChanges(10, 0, TCreditFrom::Key));
    FakeKioskService::fail(c.service->last());
    ASSERT_EQ(c.kiosk->SendWaited(), 1);
    // Without this check the test would also pass if the serial number were never read. The send
    // and the re-send together must read it at least twice.
    EXPECT_GE(reads, 2);
    EXPECT_EQ(underLock, 0);
}

}  // namespace
