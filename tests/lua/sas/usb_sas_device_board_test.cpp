// oxy.UsbSasDevice against a simulated interface board: what scripts see of
// the board, the frames they send and the frames they collect.
#include <gtest/gtest.h>

#include <chrono>

#include "lua/world/lua_class_registry.h"
#include "sas/line/usb_sas_hid.h"
#include "tests/sas/line/simulated_sas_board.h"
#include "tests/support/lua_script_test.h"

namespace {

using sas::UsbSasItem;
using sas::testing::eventually;

// Puts a simulated board in place as the process's current HID access and drives it from both
// ends: scripts use the Lua global line, while C++ delivers items to the board or reads what was
// written to it. SetUp installs the board, makes the device and waits for the connection, so each
// test starts with a working line. The waiting relies on holds, which turns a failed Lua assert
// into false.
class UsbSasDeviceBoard : public ::testing::Test {
protected:
    void SetUp() override {
        sas::setCurrentUsbSasHid(&board);
        world->runString("line = oxy.UsbSasDevice()");
        ASSERT_TRUE(eventually([&] { return holds("line:connected()"); }));
    }
    void TearDown() override {
        // The world, and with it the script's device, goes before the board is withdrawn, so no
        // device is left to outlive the board it talks to.
        world.reset();
        sas::setCurrentUsbSasHid(nullptr);
    }

    bool holds(const std::string& condition) {
        try {
            world->runString("assert(" + condition + ")");
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    sas::testing::SimulatedSasBoard board;
    std::shared_ptr<luaUnit::LuaContext> world = luaUnit::testing::makeHeadlessWorld("/", luaUnit::kMainWorldMask);
};

TEST_F(UsbSasDeviceBoard, TheBoardDescribesItself) {
    world->runString(R"(
        local devices = oxy.UsbSasDevice.getAvailableDevices()
        assert(#devices == 1)
        local d = devices[1]
        assert(d.path == "sim:0" and d.serial_number == "SN-0001" and d.release_number == 0x0102)
        assert(d.manufacturer_string == "Line Works" and d.product_string == "SAS Interface")
        local info = line:getDeviceInfo()
        assert(info.serial_number == "SN-0001" and info.manufacturer_string == "Line Works")
        assert(info.product_string == "SAS Interface" and info.path == nil and info.release_number == nil)
    )");
}

TEST_F(UsbSasDeviceBoard, ReceivedCharactersComeBackAsFrames) {
    board.deliver({UsbSasItem::data(0x81, true, 0)});
    board.deliver({UsbSasItem::data(0x82, true, 0)}, std::chrono::milliseconds(5));
    // Here 0x01 opens a frame, 0x1A and 0x00 carry no wake-up bit and join it, and the control
    // item between them adds no byte, giving "\x01\x1a\x00". The frame reports wake == false
    // although its first byte had the bit.
    board.deliver({UsbSasItem::data(0x01, true, 0), UsbSasItem::data(0x1A, false, 0), UsbSasItem::control(9, 3),
                   UsbSasItem::data(0x00, false, 0)},
                  std::chrono::milliseconds(7));
    world->runString(R"(
        local frames = line:recvCommands(100)
        assert(#frames == 3, #frames)
        assert(frames[1].data == "\x81" and frames[1].wake == true)
        assert(frames[2].data == "\x82" and frames[2].wake == true)
        assert(frames[3].data == "\x01\x1a\x00" and frames[3].wake == false)
        assert(line:recvCommands(0) == nil)
    )");
}

TEST_F(UsbSasDeviceBoard, SentFramesCarryTheWakeUpBitAndAreAcknowledged) {
    world->runString(R"(
        assert(line:sendTxTimeout(5) == true)
        assert(line:sendCommand("\x01\x1a") == true)
    )");
    // The grant has to precede the wait below, which expects the completion to be reported.
    board.grant(10);
    world->runString("assert(line:recvTxComplete(255) == true)");
    ASSERT_EQ(board.written().size(), 1u);
    // Both bytes travel in a single write, and only the first, 0x01, has the wake-up flag set.
    EXPECT_EQ(board.written()[0],
              (std::vector<UsbSasItem>{{0x16, 0x0A}, UsbSasItem::data(0x01, true, 1), UsbSasItem::data(0x1A, false, 2)}));
}

}  // namespace
