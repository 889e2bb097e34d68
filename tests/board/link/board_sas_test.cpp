// The SAS pass-through: items out within the board's credit, in groups with
// their ninth bit; items in, the receive idle time, the cap on unread items;
// and the bounded wait of sasWrite.
#include <gtest/gtest.h>

#include "board/link/board_packet.h"
#include "tests/board/link/board_test_kit.h"

namespace board::testing {
namespace {

using BoardSas = BoardTest;

TEST_F(BoardSas, ItemsGoOutInGroupsWithinTheCredit) {
    startReady();
    sim->setSasCredit(5);
    const std::vector<uint16_t> items = {0x101, 0x080, 0x02, 0x03, 0x04, 0x105, 0x06};
    const size_t packetsBefore = sim->packets();
    ASSERT_EQ(board->sasWrite(items, 100), SasWriteResult::Queued);
    ASSERT_TRUE(waitFor([&] { return sim->sasFromHost().size() == items.size(); }));
    EXPECT_EQ(sim->sasFromHost(), items);
    std::vector<size_t> lengths;
    const auto packets = sim->packetRequests();
    for (size_t i = packetsBefore; i < packets.size(); ++i)
        for (const auto& r : packets[i])
            if (r[0] == packet::kSas)
                lengths.push_back(r[1]);
    EXPECT_EQ(lengths, (std::vector<size_t>{6, 3}));  // a flag and five bytes, then a flag and two
}

TEST_F(BoardSas, NothingGoesOutWithoutCredit) {
    startReady();
    const std::vector<uint16_t> items = {1, 2, 3};
    ASSERT_EQ(board->sasWrite(items, 100), SasWriteResult::Queued);
    const uint64_t turns = board->turns();
    ASSERT_TRUE(waitFor([&] { return board->turns() > turns + 5; }));
    EXPECT_TRUE(sim->sasFromHost().empty());
    sim->setSasCredit(20);
    EXPECT_TRUE(waitFor([&] { return sim->sasFromHost() == items; }));
}

TEST_F(BoardSas, ReceivedItemsKeepTheirWakeBitAndResetTheIdleTime) {
    startReady();
    EXPECT_GE(board->receiveIdleTime(), TX_Board::kIdleStart);
    sim->deliverSas({0x1AA, 0x01, 0x02});
    std::vector<uint16_t> got;
    ASSERT_TRUE(waitFor([&] {
        for (uint16_t item : board->sasRead(1024))
            got.push_back(item);
        return got.size() == 3;
    }));
    EXPECT_EQ(got, (std::vector<uint16_t>{0x1AA, 0x01, 0x02}));
    EXPECT_LT(board->receiveIdleTime(), 1000);
    ASSERT_TRUE(waitFor([&] { return board->receiveIdleTime() >= 10; }));  // a quiet line's time grows
}

TEST_F(BoardSas, UnreadItemsAreCappedAtTheNewestThousand) {
    startReady();
    std::vector<uint16_t> items;
    for (int i = 0; i < 1200; ++i)
        items.push_back(uint16_t(i & 0x1FF));
    sim->deliverSas(items);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard hold(board->sasLock());
        return board->sasReceiveQueue().size() == TX_Board::kReceiveKept &&
               board->sasReceiveQueue().back() == items.back();
    }));
    const auto kept = board->sasRead(2000);
    ASSERT_EQ(kept.size(), TX_Board::kReceiveKept);
    EXPECT_EQ(kept.front(), items[200]);
}

TEST_F(BoardSas, WritesWaitBoundedlyAndOnlyWhileReady) {
    board = makeBoard();
    const std::vector<uint16_t> one = {7};
    EXPECT_EQ(board->sasWrite(one, 50), SasWriteResult::NotReady);
    board->start();
    ASSERT_TRUE(waitFor([&] { return board->isReady(); }));
    const std::vector<uint16_t> full(TX_Board::kTransmitRoom, 1);
    ASSERT_EQ(board->sasWrite(full, 50), SasWriteResult::Queued);
    EXPECT_EQ(board->sasWrite(one, 50), SasWriteResult::TimedOut);  // no credit: nothing drains
    sim->setSilent(true);
    ASSERT_TRUE(waitFor([&] { return !board->isReady(); }));
    EXPECT_EQ(board->sasWrite(one, 50), SasWriteResult::NotReady);
    board->sasClear();
    std::lock_guard hold(board->sasLock());
    EXPECT_TRUE(board->sasTransmitQueue().empty());
}

// A writer waiting for room gives up as soon as the board stops being ready,
// however long it was willing to wait.
TEST_F(BoardSas, AWaitingWriterSeesTheBoardFail) {
    startReady();
    const std::vector<uint16_t> full(TX_Board::kTransmitRoom, 1);
    ASSERT_EQ(board->sasWrite(full, 50), SasWriteResult::Queued);
    std::thread failing([&] {
        const uint64_t turns = board->turns();
        waitFor([&] { return board->turns() > turns + 3; });
        sim->setSilent(true);
    });
    const std::vector<uint16_t> one = {7};
    EXPECT_EQ(board->sasWrite(one, 0xFFFFFFF0), SasWriteResult::NotReady);
    failing.join();
}

}  // namespace
}  // namespace board::testing
