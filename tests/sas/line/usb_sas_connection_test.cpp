// Opening, losing and reopening the board; what it says of itself; and the
// SDL HID layer itself with no board attached.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "sas/line/usb_sas_module.h"
#include "tests/sas/line/simulated_sas_board.h"
#include "tests/support/thread_wakeups.h"

namespace sas {
namespace {

using testing::eventually;
using testing::SimulatedSasBoard;

TEST(LineConnection, AnOpenBoardReportsWhatItSaidOfItselfOnOpening) {
    SimulatedSasBoard board;
    board.manufacturer.reset();  // a string query that fails leaves its field empty
    UsbSasModule line("", board);
    ASSERT_TRUE(eventually([&] { return line.isConnected(); }));
    const std::optional<UsbSasDeviceInfo> info = line.getDeviceInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->serial_number, "SN-0001");
    EXPECT_EQ(info->manufacturer_string, "");
    EXPECT_EQ(info->product_string, "SAS Interface");
    EXPECT_EQ(info->path, "");
    EXPECT_EQ(info->release_number, 0);
}

TEST(LineConnection, UnpluggingClosesAndPluggingInReopensWithTheQueuesKept) {
    SimulatedSasBoard board;
    board.setAcknowledging(false);
    UsbSasModule line("", board);
    ASSERT_TRUE(eventually([&] { return line.isConnected(); }));
    board.deliver({UsbSasItem::data(0x81, true, 0)});
    ASSERT_TRUE(eventually([&] { return board.deliveredReports() == 1; }));

    board.detach();
    ASSERT_TRUE(eventually([&] { return !line.isConnected(); }));
    EXPECT_FALSE(line.getDeviceInfo());
    line.sendFrame("\x01\x02");

    board.attach();
    ASSERT_TRUE(eventually([&] { return line.isConnected(); }));
    EXPECT_EQ(board.opens(), 2u);
    ASSERT_TRUE(line.getDeviceInfo());
    // The new board's credit starts at 0: what was queued goes once it grants.
    board.grant(10);
    ASSERT_TRUE(eventually([&] { return board.writtenItems() == 2; }));
    EXPECT_EQ(board.written()[0][0], UsbSasItem::data(0x01, true, 1));
    EXPECT_EQ(line.recv(0).value, 0x81);
}

TEST(LineConnection, ASerialFilterOpensOnlyTheBoardWithThatSerialNumber) {
    SimulatedSasBoard board;
    {
        UsbSasModule other("SN-0002", board);
        UsbSasModule any("", board);
        UsbSasModule same("SN-0001", board);
        ASSERT_TRUE(eventually([&] { return any.isConnected() && same.isConnected(); }));
        EXPECT_FALSE(other.isConnected());
    }
    EXPECT_EQ(board.opens(), 2u);
}

TEST(LineConnection, TwoLinesOnOneKindOfBoardEachRunTheirOwnWorker) {
    SimulatedSasBoard board;
    board.setAcknowledging(false);
    UsbSasModule first("", board);
    UsbSasModule second("", board);
    ASSERT_TRUE(eventually([&] { return first.isConnected() && second.isConnected(); }));
    first.send(0x11, true);
    second.send(0x22, true);
    // Each report of the one simulated board reaches whichever line reads it.
    EXPECT_TRUE(eventually([&] {
        board.grant(10);
        return board.writtenItems() == 2;
    }));
}

TEST(LineConnection, ALineWithoutABoardStaysClosedAndStopsPromptly) {
    SimulatedSasBoard board;
    board.detach();
    UsbSasModule line("", board);
    ASSERT_TRUE(eventually([&] { return board.opens() == 0 && !line.isConnected(); }));
    line.sendFrame("\x01");
    EXPECT_EQ(line.recv(0).kind, UsbSasReceivedKind::Nothing);
    EXPECT_FALSE(line.recvTxComplete(0));
    EXPECT_FALSE(line.getDeviceInfo());
}

// Between two openings that find no board the worker sleeps through its
// wait, which only the next opening's time or a stop ends.
TEST(LineConnection, BetweenOpeningsWithoutABoardTheWorkerSleepsThroughItsWait) {
    SimulatedSasBoard board;
    board.detach();
    UsbSasModule line("", board);
    std::optional<pid_t> thread;
    ASSERT_TRUE(eventually([&] { return (thread = thread_wakeups::findThread("sas line")).has_value(); }));
    EXPECT_TRUE(thread_wakeups::sleepsThrough(*thread, std::chrono::milliseconds(40)));
}

TEST(LineConnection, AnOpenThatThrowsIsRetriedAtThePaceOfAFailedOne) {
    SimulatedSasBoard board;
    board.openThrows = true;
    UsbSasModule line("", board);
    ASSERT_TRUE(eventually([&] { return board.openAttempts() >= 2; }));
    // 100 ms lie between attempts: not a loop that spins on the failure.
    EXPECT_LE(board.openAttempts(), 3u);
    board.openThrows = false;
    ASSERT_TRUE(eventually([&] { return line.isConnected(); }));
}

TEST(SdlHidLayer, WithNoBoardAttachedThereIsNoDeviceAndNoConnection) {
    EXPECT_TRUE(UsbSasModule::getAvailableDevices().empty());
    UsbSasModule line("");
    EXPECT_FALSE(line.isConnected());
    EXPECT_FALSE(line.getDeviceInfo());
    EXPECT_FALSE(line.recvTxComplete(0));
}

// Each line's worker opens its board on a thread of its own: lines made at
// once, on a layer no call has started yet (this case runs in a process of
// its own), start it at once from many threads, which SDL alone does not
// survive (a call through a pointer it has not yet set).
TEST(SdlHidLayer, LinesMadeAtOnceOnAFreshLayerStartItOnce) {
    std::vector<std::unique_ptr<UsbSasModule>> lines;
    for (int i = 0; i < 16; ++i)
        lines.push_back(std::make_unique<UsbSasModule>(i % 2 ? "" : "SN-" + std::to_string(i)));
    // Time for every worker to try its board: two of their 100 ms waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    for (const auto& line : lines)
        EXPECT_FALSE(line->isConnected());
    lines.clear();
    EXPECT_TRUE(UsbSasModule::getAvailableDevices().empty());
}

TEST(SimulatedHidLayer, EnumerationListsTheAttachedBoard) {
    SimulatedSasBoard board;
    const std::vector<UsbSasDeviceInfo> devices = UsbSasModule::getAvailableDevices(board);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].serial_number, "SN-0001");
    EXPECT_EQ(devices[0].release_number, 0x0102);
}

}  // namespace
}  // namespace sas
