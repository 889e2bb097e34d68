// What the line sends: within the credit of the board's latest report, in
// reports of at most 31 items, with sequence numbers and control items laid
// out as the board expects them.
#include <gtest/gtest.h>

#include <thread>

#include "sas/line/usb_sas_module.h"
#include "tests/sas/line/simulated_sas_board.h"

namespace sas {
namespace {

using testing::eventually;
using testing::SimulatedSasBoard;

class LineTransmit : public ::testing::Test {
protected:
    // With its acknowledgements off, the board delivers just the reports a test grants, which lets
    // the first test wait for an exact count of 3 and then 4. A test that makes a board of its own
    // has to turn them off itself.
    void SetUp() override { board.setAcknowledging(false); }
    std::unique_ptr<UsbSasModule> connectedLine() {
        auto line = std::make_unique<UsbSasModule>("", board);
        EXPECT_TRUE(eventually([&] { return line->isConnected(); }));
        return line;
    }
    // Gives the number of items in each written report, in order; writtenItems() gives the total
    // and cannot show how the items were divided.
    std::vector<size_t> reportSizes() {
        std::vector<size_t> sizes;
        for (const auto& report : board.written())
            sizes.push_back(report.size());
        return sizes;
    }
    SimulatedSasBoard board;
};

TEST_F(LineTransmit, NothingGoesBeforeTheFirstCreditAndEachReportReplacesTheCredit) {
    auto line = connectedLine();
    for (int i = 0; i < 25; ++i)
        line->send(static_cast<uint8_t>(i), false);
    // All 25 characters are queued by now, so a credit of 20 sends one report of 20 and leaves
    // five waiting for the next grant.
    board.grant(20);
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == 20; }));
    board.grant(5);
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == 25; }));
    // Credit left over from one report goes on until the next report sets it.
    board.grant(100);
    ASSERT_TRUE(eventually([&] { return board.deliveredReports() == 3; }));
    line->sendFrame(std::string(10, 'x'));
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == 35; }));
    // Of the credit of 100, 90 is left after the ten characters. The grant of 2 replaces that rest
    // and is not added to it, so two of the next ten go, and the other eight wait for the grant of
    // 50.
    board.grant(2);
    ASSERT_TRUE(eventually([&] { return board.deliveredReports() == 4; }));
    line->sendFrame(std::string(10, 'y'));
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == 37; }));
    board.grant(50);
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == 45; }));
    EXPECT_EQ(reportSizes(), (std::vector<size_t>{20, 5, 10, 2, 8}));
}

TEST_F(LineTransmit, ReportsHoldAtMost31ItemsAndStopAtTheCredit) {
    struct Case {
        unsigned credit;
        std::vector<size_t> reports;
    };
    // Forty characters are queued each time: a credit of 5 stops after five, while a credit of 100
    // covers them all, which a limit of 31 divides into 31 and 9.
    for (const Case& c : {Case{5, {5}}, Case{100, {31, 9}}}) {
        // Each case has its own board and line, so that written reports, credit and queue start
        // from nothing.
        SimulatedSasBoard fresh;
        fresh.setAcknowledging(false);
        UsbSasModule line("", fresh);
        ASSERT_TRUE(eventually([&] { return line.isConnected(); }));
        for (int i = 0; i < 40; ++i)
            line.send(static_cast<uint8_t>(i), false);
        fresh.grant(c.credit);
        size_t expected = 0;
        for (size_t n : c.reports)
            expected += n;
        ASSERT_TRUE(eventually([&] { return fresh.writtenItems() == expected; })) << c.credit;
        // The number of reports is noted before the second grant. With a credit of 5 the remaining
        // 35 characters go out afterwards in further reports, and the resize below cuts those off
        // before the comparison.
        const size_t reports = fresh.written().size();
        // The next report's credit lets the rest go.
        fresh.grant(40);
        ASSERT_TRUE(eventually([&] { return fresh.writtenItems() == 40; })) << c.credit;
        std::vector<size_t> sizes;
        for (const auto& report : fresh.written())
            sizes.push_back(report.size());
        sizes.resize(reports);
        EXPECT_EQ(sizes, c.reports) << c.credit;
    }
}

TEST_F(LineTransmit, DataItemsCarryTheSequenceFrom1Through63Then0AndControlsLeaveItAlone) {
    auto line = connectedLine();
    for (int i = 1; i <= 64; ++i) {
        line->send(static_cast<uint8_t>(i), i % 2 == 1);
        // The control is queued between characters 10 and 11, so every data item after it sits one
        // place further on: character 11 is items[11] and character 64 is items[64].
        if (i == 10)
            line->sendTxTimeout(5);
    }
    board.grant(255);
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == 65; }));
    // 65 items do not fit into one report, so the reports are joined before they are indexed.
    std::vector<UsbSasItem> items;
    for (const auto& report : board.written())
        items.insert(items.end(), report.begin(), report.end());
    EXPECT_EQ(items[0], UsbSasItem::data(1, true, 1));
    // The flags hold the sequence number shifted left by two bits, with the wake-up bit lowest: 1
    // * 4 + 1 = 5.
    EXPECT_EQ(items[0].flags, 0x05);
    EXPECT_EQ(items[10], UsbSasItem::control(10, 5));
    EXPECT_EQ(items[11], UsbSasItem::data(11, true, 11));
    EXPECT_EQ(items[63], UsbSasItem::data(63, true, 63));
    // The number after 63 is 0. The control took none, since character 11 still has number 11.
    EXPECT_EQ(items[64], UsbSasItem::data(64, false, 0));
}

TEST_F(LineTransmit, TxTimeoutParameterIsClampedAbove63AndMaskedBelow) {
    struct Case {
        int value;
        uint8_t flags;
    };
    // The flags are the parameter times 4 plus 2, the mark of a control: 5 gives 0x16. Above 63
    // the parameter becomes 63, so 70 gives 0xFE; below, its low six bits are kept, so -1 gives 63
    // and -64 gives 0.
    const std::vector<Case> cases = {{5, 0x16}, {63, 0xFE}, {64, 0xFE}, {70, 0xFE}, {-1, 0xFE}, {-64, 0x02}, {0, 0x02}};
    auto line = connectedLine();
    for (const Case& c : cases)
        line->sendTxTimeout(c.value);
    board.grant(255);
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == cases.size(); }));
    // Seven items queued before the grant fit into one report, so the first report holds them all.
    const std::vector<UsbSasItem> items = board.written().at(0);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(items[i], (UsbSasItem{cases[i].flags, 0x0A})) << cases[i].value;
}

TEST_F(LineTransmit, AFrameStartsWithTheWakeUpBitAndStaysTogetherAgainstOtherThreads) {
    auto line = connectedLine();
    const std::string a(50, 'a');
    const std::string b(50, 'b');
    // Either thread may queue its frame first. The checks below therefore take the character from
    // the first item of each half and do not expect a certain one.
    std::thread other([&] { line->sendFrame(b); });
    line->sendFrame(a);
    other.join();
    // An empty frame queues nothing: the total stays at 100.
    line->sendFrame("");
    board.grant(255);
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == 100; }));
    std::vector<UsbSasItem> items;
    for (const auto& report : board.written())
        items.insert(items.end(), report.begin(), report.end());
    for (size_t start : {size_t{0}, size_t{50}}) {
        const uint8_t character = items[start].value;
        EXPECT_TRUE(items[start].wake());
        for (size_t i = start; i < start + 50; ++i) {
            EXPECT_EQ(items[i].value, character) << i;
            EXPECT_EQ(items[i].wake(), i == start) << i;
            // The numbers run on across both frames in the order of the queue: item 0 has 1, item
            // 62 has 63 and item 63 has 0. Numbers given out apart from the queueing could be out
            // of order here.
            EXPECT_EQ(items[i].field(), (i + 1) % 64) << i;
        }
    }
}

TEST_F(LineTransmit, FrameBytesPassWhateverTheirValue) {
    auto line = connectedLine();
    // The explicit length is needed because the text starts with a zero byte, where a plain
    // literal would end. The bytes from 0x80 up would show any sign extension of a char.
    line->sendFrame(std::string("\x00\xff\x80", 3));
    board.grant(10);
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == 3; }));
    EXPECT_EQ(board.written()[0],
              (std::vector<UsbSasItem>{UsbSasItem::data(0x00, true, 1), UsbSasItem::data(0xFF, false, 2),
                                       UsbSasItem::data(0x80, false, 3)}));
}

}  // namespace
}  // namespace sas
