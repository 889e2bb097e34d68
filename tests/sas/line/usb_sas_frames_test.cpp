// Received characters grouped into frames by the wake-up bit, by the
// board's break notices and by pauses in the line, with items arriving at
// line timing from the simulated board.
#include <gtest/gtest.h>

#include "sas/line/usb_sas_frames.h"
#include "tests/sas/line/simulated_sas_board.h"

namespace sas {
namespace {

using std::chrono::milliseconds;
using testing::eventually;
using testing::SimulatedSasBoard;

// The board's own items are built with a field of 0 here, since the frame tests look at the
// characters and the wake-up bit alone.
UsbSasItem wake(uint8_t c) { return UsbSasItem::data(c, true, 0); }
UsbSasItem plain(uint8_t c) { return UsbSasItem::data(c, false, 0); }

// Members are built in order of declaration, so the board exists when the line is made from it,
// and the line is destroyed first. Swapping the two would hand the line a board not yet
// constructed.
class LineFrames : public ::testing::Test {
protected:
    // The line opens its board on a worker thread, so a test has to wait for the connection; a
    // fatal failure here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(eventually([&] { return line.isConnected(); })); }
    SimulatedSasBoard board;
    UsbSasModule line{"", board};
};

TEST_F(LineFrames, FramesAreSplitByWakeUpCharactersBreaksAndTheirOwnWakeFlag) {
    struct Case {
        const char* name;
        std::vector<UsbSasItem> items;
        std::vector<UsbSasFrame> frames;
    };
    // The expected flag is true where a frame is one lone wake-up character, as 0x81 is, and false
    // once plain characters follow, as with 01 1F 2A 5C. The zero-byte case builds its text with a
    // length because a literal would end at the first zero.
    const std::vector<Case> cases = {
        {"general poll", {wake(0x81)}, {{"\x81", true}}},
        {"long poll", {wake(0x01), plain(0x1F), plain(0x2A), plain(0x5C)}, {{"\x01\x1f\x2a\x5c", false}}},
        {"no wake-up bit", {plain(0x01), plain(0x02)}, {{"\x01\x02", false}}},
        {"notices inside a frame",
         {wake(0x01), UsbSasItem::control(3, 0), plain(0x1F), UsbSasItem::control(8, 0), UsbSasItem::control(9, 4),
          plain(0x20)},
         {{"\x01\x1f\x20", false}}},
        {"break 1", {wake(0x01), plain(0x1F), UsbSasItem::control(1, 0), wake(0x02)}, {{"\x01\x1f", false}, {"\x02", true}}},
        {"break 4 before plain characters",
         {plain(0x10), UsbSasItem::control(4, 0), plain(0x11)},
         {{"\x10", false}, {"\x11", false}}},
        {"zero bytes", {wake(0x00), plain(0x00)}, {{std::string(2, '\0'), false}}},
    };
    for (const Case& c : cases) {
        board.deliver(c.items);
        EXPECT_EQ(collectUsbSasFrames(line, 255), c.frames) << c.name;
        // The cases share one line, so a second call that does not wait shows that nothing is left
        // over for the next case.
        EXPECT_TRUE(collectUsbSasFrames(line, 0).empty()) << c.name;
    }
}

TEST_F(LineFrames, CharactersAFewMillisecondsApartStayInOneCall) {
    board.deliver({wake(0x81)});
    // 0x82 carries the wake-up bit and so starts a second frame, yet the gap of 5 ms does not end
    // the call: both frames come back together.
    board.deliver({wake(0x82)}, milliseconds(5));
    EXPECT_EQ(collectUsbSasFrames(line, 100), (std::vector<UsbSasFrame>{{"\x81", true}, {"\x82", true}}));
}

TEST_F(LineFrames, APauseInTheLineEndsTheCall) {
    board.deliver({plain(0x01), plain(0x02)});
    board.deliver({plain(0x03)}, milliseconds(30));
    // The gap of 30 ms ends the first call before its own wait of 100 is used up; 0x03 is then
    // left for the second call, which waits for it.
    EXPECT_EQ(collectUsbSasFrames(line, 100), (std::vector<UsbSasFrame>{{"\x01\x02", false}}));
    EXPECT_EQ(collectUsbSasFrames(line, 100), (std::vector<UsbSasFrame>{{"\x03", false}}));
}

TEST_F(LineFrames, AfterABreakOnlyWhatIsQueuedIsTaken) {
    // The character after the break is scheduled only once the line holds
    // the break's report, so a slow test thread cannot find it queued too.
    const size_t before = board.deliveredReports();
    board.deliver({wake(0x01), UsbSasItem::control(1, 0), wake(0x02)});
    ASSERT_TRUE(eventually([&] { return board.deliveredReports() > before; }));
    board.deliver({plain(0x03)}, milliseconds(5));
    // The gap before 0x03 is the same 5 ms that the earlier test bridges in one call. Here the
    // break has been met, so 0x02 is taken because it came in the same report, and 0x03 needs a
    // second call.
    EXPECT_EQ(collectUsbSasFrames(line, 100), (std::vector<UsbSasFrame>{{"\x01", true}, {"\x02", true}}));
    EXPECT_EQ(collectUsbSasFrames(line, 100), (std::vector<UsbSasFrame>{{"\x03", false}}));
}

TEST_F(LineFrames, NothingReceivedGivesNoFrame) {
    EXPECT_TRUE(collectUsbSasFrames(line, 0).empty());
    EXPECT_TRUE(collectUsbSasFrames(line, 5).empty());
}

}  // namespace
}  // namespace sas
