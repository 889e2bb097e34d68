// The devices service's settings from the parameter store, and its start and
// release with the key panel on libusb and no panel attached.
#include "devices/devices_service.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/vek_params.h"
#include "devices/keypanel/global_key_panel.h"
#include "devices/rfid/global_rfid.h"
#include "tests/devices/log_collector.h"

namespace devices {
namespace {

DevicesService::Setup setup(const char* chunk) {
    base::VekParams params;
    EXPECT_TRUE(params.runChunk(chunk));
    return DevicesService::Setup::fromParams(params);
}

TEST(DevicesServiceSetup, TheDefaultsLeaveThePanelOffAndSearchEveryPortWithTheFactoryKey) {
    const DevicesService::Setup s = setup("");
    EXPECT_FALSE(s.keyPanel);
    EXPECT_TRUE(s.rfid.scanPorts.empty());
    EXPECT_EQ(s.rfid.defaultKey, (std::array<uint8_t, 6>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(DevicesServiceSetup, TheSettingsAreRead) {
    const DevicesService::Setup s =
        setup("keyboard_usb = true rfid_ports = ' /dev/ttyUSB0, ,/dev/ttyS1 ' rfid_key = 'a0A1a2A3a4A5'");
    EXPECT_TRUE(s.keyPanel);
    EXPECT_EQ(s.rfid.scanPorts, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyS1"}));
    EXPECT_EQ(s.rfid.defaultKey, (std::array<uint8_t, 6>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
}

// A malformed card key is refused like every key setting, naming the
// setting and never its value: a reader with a key other than the one meant
// would fail every card.
TEST(DevicesServiceSetup, ABadKeyIsRefusedNamingTheSettingNeverItsValue) {
    testing::LogCollector log;
    for (const char* chunk : {"rfid_key = '12345'", "rfid_key = 'A0A1A2A3A4AZ'", "rfid_key = 'A0A1A2A3A4A5A6'"}) {
        try {
            setup(chunk);
            ADD_FAILURE() << chunk << " was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "setting rfid_key: 6 hexadecimal words of 8 bits expected") << chunk;
        }
    }
    EXPECT_EQ(log.count("A0A1"), 0);
    EXPECT_EQ(log.count("12345"), 0);
}

TEST(DevicesService, StartMakesThePanelWhenAskedAndReleaseStopsPanelAndReader) {
    DevicesService::start(setup(""));
    EXPECT_EQ(globalUsbKeyThread(), nullptr);
    DevicesService::release();
    DevicesService::start(setup("keyboard_usb = true rfid_ports = '/dev/no-such-reader'"));
    ASSERT_NE(globalUsbKeyThread(), nullptr);
    EXPECT_TRUE(enableGlobalRfidThread(""));
    DevicesService::frameUpdate();
    EXPECT_FALSE(globalUsbKeyThread()->isConnected());
    DevicesService::release();
    EXPECT_EQ(globalUsbKeyThread(), nullptr);
    EXPECT_EQ(globalRfidThread(), nullptr);
    DevicesService::start(setup(""));
}

}  // namespace
}  // namespace devices
