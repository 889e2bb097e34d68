// oxy.UsbSasDevice in both kinds of world, and the warning a clamped
// receive time-out leaves in the process log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/logging.h"
#include "lua/world/lua_class_registry.h"
#include "tests/support/lua_script_test.h"

namespace {

// Runs the device class in worlds where no board is installed, so it reports no connection and
// every receive gives nil. The appender keeps the text of warnings alone and drops other
// severities, which lets the time-out test compare the whole list of warnings in order. It must be
// attached to a logger before the script runs.
class CollectingAppender : public base::logging::Appender {
public:
    void write(const base::logging::Record& record) override {
        if (record.severity == base::logging::kWarning)
            warnings.push_back(record.message);
    }
    std::vector<std::string> warnings;
};

TEST(UsbSasDeviceWorlds, MainAndThreadWorldsBothGetTheClass) {
    for (unsigned mask : {luaUnit::kMainWorldMask, luaUnit::kThreadWorldMask}) {
        auto world = luaUnit::testing::makeHeadlessWorld("/", mask);
        EXPECT_NO_THROW(world->runString("local line = oxy.UsbSasDevice() assert(line:connected() == false)"))
            << mask;
    }
}

TEST(UsbSasDeviceWorlds, ATimeOutOutside0To255IsClampedWithAWarning) {
    base::logging::Logger logger(base::logging::kDebug);
    CollectingAppender appender;
    logger.addAppender(&appender);
    auto world = luaUnit::testing::makeHeadlessWorld("/", luaUnit::kMainWorldMask);
    // Five calls leave two warnings: 0 and 255 - 255 are in range, and the two large values show
    // that only the low 32 bits count. -4294967296 becomes 0 and passes silently, while 4294967295
    // becomes -1 and is reported as such.
    world->runString(
        "local line = oxy.UsbSasDevice()\n"
        "assert(line:recvCommands(-5) == nil)\n"
        "assert(line:recvCommands(0) == nil)\n"
        "assert(line:recvCommands(255 - 255) == nil)\n"
        "assert(line:recvCommands(-4294967296) == nil)\n"
        "assert(line:recvCommands(4294967295) == nil)\n");
    EXPECT_EQ(appender.warnings, (std::vector<std::string>{"timeout = -5 [0..255]", "timeout = -1 [0..255]"}));
}

}  // namespace
