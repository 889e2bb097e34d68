// What the line receives: every item of the board's reports in line order,
// told apart by kind, the newest 1,024 kept; and the wait for the board's
// acknowledgement of the character queued last.
#include <gtest/gtest.h>

#include "sas/line/usb_sas_module.h"
#include "tests/sas/line/simulated_sas_board.h"

namespace sas {
namespace {

using testing::eventually;
using testing::SimulatedSasBoard;

class LineReceive : public ::testing::Test {
protected:
    // The helper returns a value, so it has to use EXPECT_TRUE: the fatal ASSERT macros need a
    // void function. After a failed wait the test therefore goes on with an unconnected line.
    // Making the line here and not in the fixture lets a test set the board up first.
    std::unique_ptr<UsbSasModule> connectedLine() {
        auto line = std::make_unique<UsbSasModule>("", board);
        EXPECT_TRUE(eventually([&] { return line->isConnected(); }));
        return line;
    }
    SimulatedSasBoard board;
};

TEST_F(LineReceive, ItemsAreToldApartByKind) {
    struct Case {
        UsbSasItem item;
        UsbSasReceivedKind kind;
        uint8_t value;
        bool wake;
        uint8_t field;
    };
    // For a control item the value is the control's number, and neither wake-up bit nor parameter
    // is passed on: control 9 with parameter 17 is received as OtherControl with value 9 and field
    // 0. A data item keeps its field, as the 42 shows.
    const std::vector<Case> cases = {
        {UsbSasItem::data(0x81, true, 0), UsbSasReceivedKind::Data, 0x81, true, 0},
        {UsbSasItem::data(0x1F, false, 42), UsbSasReceivedKind::Data, 0x1F, false, 42},
        {UsbSasItem::control(1, 0), UsbSasReceivedKind::Control1, 1, false, 0},
        {UsbSasItem::control(3, 0), UsbSasReceivedKind::Control3, 3, false, 0},
        {UsbSasItem::control(4, 0), UsbSasReceivedKind::Control4, 4, false, 0},
        {UsbSasItem::control(8, 0), UsbSasReceivedKind::Control8, 8, false, 0},
        {UsbSasItem::control(9, 17), UsbSasReceivedKind::OtherControl, 9, false, 0},
        {UsbSasItem::control(200, 0), UsbSasReceivedKind::OtherControl, 200, false, 0},
    };
    auto line = connectedLine();
    std::vector<UsbSasItem> items;
    for (const Case& c : cases)
        items.push_back(c.item);
    board.deliver(items);
    for (const Case& c : cases) {
        const UsbSasReceived r = line->recv(255);
        EXPECT_EQ(r.kind, c.kind) << int(c.value);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.wake, c.wake) << int(c.value);
        EXPECT_EQ(r.field, c.field) << int(c.value);
    }
    // One item was taken for each case, so an empty queue here shows that no item was received
    // twice.
    EXPECT_EQ(line->recv(0).kind, UsbSasReceivedKind::Nothing);
}

TEST_F(LineReceive, TheQueueKeepsTheNewest1024Items) {
    auto line = connectedLine();
    constexpr int kItems = 1030;
    for (int first = 0; first < kItems; first += 31) {
        std::vector<UsbSasItem> report;
        // Each item carries its index split in two, the low byte as value and the rest as field:
        // item 1029 has value 5 and field 4. The bound cuts the last report short, to 7 items.
        for (int i = first; i < std::min(first + 31, kItems); ++i)
            report.push_back(UsbSasItem::data(static_cast<uint8_t>(i), false, static_cast<uint8_t>(i / 256)));
        board.deliver(report);
    }
    // A report is counted as the line reads it, before its items are queued:
    // the line reads one more, empty, only once the last one's are.
    board.deliver({});
    // 1030 items at 31 to a report make 34 reports, 33 full ones and one of 7; the empty report is
    // the 35th.
    ASSERT_TRUE(eventually([&] { return board.deliveredReports() == 35; }));
    int taken = 0;
    for (UsbSasReceived r = line->recv(0); r.kind != UsbSasReceivedKind::Nothing; r = line->recv(0)) {
        // The six oldest items are gone, so the first one taken must be number 6 (1030 - 1024),
        // and the rest must follow without a gap.
        const int expected = kItems - 1024 + taken;
        EXPECT_EQ(r.value, static_cast<uint8_t>(expected));
        EXPECT_EQ(r.field, expected / 256);
        ++taken;
    }
    EXPECT_EQ(taken, 1024);
}

TEST_F(LineReceive, AReportCountingMoreItemsThanItHoldsGivesOnlyItsWholeItems) {
    auto line = connectedLine();
    // The first byte announces 5 items, but after the second byte come two whole pairs of flags
    // and value, 00 41 and 01 42, and a lone 00. The lone byte has no value to go with it and
    // gives no item. The 0x43 of the next report shows that it does not shift what is read
    // afterwards.
    board.deliverRaw({5, 0, 0x00, 0x41, 0x01, 0x42, 0x00});
    board.deliver({UsbSasItem::data(0x43, false, 0)});
    EXPECT_EQ(line->recv(255).value, 0x41);
    EXPECT_EQ(line->recv(255).value, 0x42);
    EXPECT_EQ(line->recv(255).value, 0x43);
    EXPECT_EQ(line->recv(0).kind, UsbSasReceivedKind::Nothing);
}

TEST_F(LineReceive, TheAcknowledgementOfTheLastQueuedCharacterCompletesTheTransmission) {
    auto line = connectedLine();
    // With nothing sent yet there is no acknowledgement to find, and a wait of 0 returns at once.
    EXPECT_FALSE(line->recvTxComplete(0));
    line->sendFrame("\x01\x1f");
    board.grant(10);
    EXPECT_TRUE(line->recvTxComplete(255));
    // The board's acknowledgements and everything else taken meanwhile are gone.
    EXPECT_EQ(line->recv(0).kind, UsbSasReceivedKind::Nothing);
}

TEST_F(LineReceive, OnlyTheAcknowledgementOfTheLatestSequenceNumberCounts) {
    // The board's own acknowledgements are off so that the test can deliver them by hand, as
    // control 9 with the sequence number for its parameter.
    board.setAcknowledging(false);
    auto line = connectedLine();
    line->send(0x01, true);  // sequence 1
    line->send(0x02, false);  // sequence 2
    board.deliver({UsbSasItem::data(0x55, false, 0), UsbSasItem::control(9, 1)});
    ASSERT_TRUE(eventually([&] { return board.deliveredReports() == 1; }));
    // The acknowledgement of 1 does not count, because the character queued last has number 2.
    EXPECT_FALSE(line->recvTxComplete(0));
    board.deliver({UsbSasItem::data(0x66, true, 0), UsbSasItem::control(9, 2), UsbSasItem::data(0x77, false, 0)});
    ASSERT_TRUE(eventually([&] { return board.deliveredReports() == 2; }));
    // The search takes items in order up to the acknowledgement of 2, so 0x55 and 0x66 are dropped
    // on the way and 0x77, which came behind it in the same report, is the next item received.
    EXPECT_TRUE(line->recvTxComplete(0));
    // What followed the acknowledgement stays queued.
    EXPECT_EQ(line->recv(0).value, 0x77);
}

TEST_F(LineReceive, WaitingForAnItemEndsWhenOneArrives) {
    auto line = connectedLine();
    board.deliver({UsbSasItem::data(0x81, true, 0)}, std::chrono::milliseconds(5));
    // The queue is still empty or just being filled when the wait starts; the item due after 5 ms
    // has to end it, where running out of time would give Nothing.
    const UsbSasReceived r = line->recv(255);
    EXPECT_EQ(r.kind, UsbSasReceivedKind::Data);
    EXPECT_EQ(r.value, 0x81);
}

}  // namespace
}  // namespace sas
