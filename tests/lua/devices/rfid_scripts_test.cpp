// Every script of scripts/rfid/ in a main world, with a simulated SL500
// reader on PORT that holds a MIFARE Classic 1k card with serial
// 01 02 03 04, and the process's reader released after each.
#include <gtest/gtest.h>

#include "devices/rfid/global_rfid.h"
#include "lua/world/lua_class_registry.h"
#include "tests/devices/simulated_sl500.h"
#include "tests/lua/devices/device_world.h"
#include "tests/support/lua_script_test.h"

namespace {

const std::string kScripts = VEK_DEVICES_SCRIPT_DIR "/rfid";

class RfidScripts : public ::testing::TestWithParam<std::string> {
protected:
    void TearDown() override { devices::releaseGlobalRfidThread(); }
};

TEST_P(RfidScripts, Runs) {
    devices::testing::SimulatedSl500 reader;
    reader.putCard(0x0400, {1, 2, 3, 4});
    reader.setBlock(4, std::vector<uint8_t>(16, 'D'));
    auto world = lua_devices_test::makeDeviceWorld(kScripts, reader.path(), luaUnit::kMainWorldMask);
    EXPECT_NO_THROW(world->runFile("/" + GetParam(), false));
}

INSTANTIATE_TEST_SUITE_P(Scripts, RfidScripts, ::testing::ValuesIn(luaUnit::testing::listScripts(kScripts)),
                         luaUnit::testing::scriptCaseName);

TEST(RfidWorlds, OnlyTheMainWorldHasTheReader) {
    auto main = luaUnit::testing::makeHeadlessWorld("/", luaUnit::kMainWorldMask);
    EXPECT_NO_THROW(main->runString("assert(oxy.RfidResult and oxy.rfid and oxy.serialPort)"));
    auto thread = luaUnit::testing::makeHeadlessWorld("/", luaUnit::kThreadWorldMask);
    EXPECT_NO_THROW(thread->runString("assert(oxy.RfidResult == nil and oxy.rfid == nil and oxy.Rs232)"));
}

}  // namespace
