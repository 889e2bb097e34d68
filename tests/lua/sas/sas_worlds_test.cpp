// oxy.sas and oxy.UsbSasDevice in both kinds of world, oxy.sas in worlds on
// threads of their own at once, and the warning a clamped receive time-out
// leaves in the process log.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "lua/world/lua_class_registry.h"
#include "tests/support/lua_script_test.h"

namespace {

class CollectingAppender : public base::logging::Appender {
public:
    void write(const base::logging::Record& record) override {
        if (record.severity == base::logging::kWarning)
            warnings.push_back(record.message);
    }
    std::vector<std::string> warnings;
};

// Packs a meter answer and decodes it again, many times; "" when every
// round agreed.
const char* const kRoundTrips = R"(
    local sas = oxy.sas
    for i = 1, 200 do
        local frame = assert(sas.pack_ans{address = 1, command = 0x1A, data = {credit_meter = i}})
        local back = assert(sas.unpack_ans(frame))
        assert(back.data.credit_meter == i and back.description == "7-1 Send current credits")
        local ok, text = sas.unpack_cmd("0")
        assert(ok == false and text == "unknown command = 0x30")
        assert(sas.get_meter_info(0x0C).size == 4)
    end
)";

TEST(SasWorlds, MainAndThreadWorldsBothGetTheCodec) {
    for (unsigned mask : {luaUnit::kMainWorldMask, luaUnit::kThreadWorldMask}) {
        auto world = luaUnit::testing::makeHeadlessWorld("/", mask);
        EXPECT_NO_THROW(world->runString(kRoundTrips)) << mask;
    }
}

// The script of the tables runs in a script thread's world as in the main world's.
TEST(SasWorlds, AThreadWorldReadsTheTablesAsTheMainWorldDoes) {
    std::string failure;
    try {
        auto world = luaUnit::testing::makeHeadlessWorld(VEK_SAS_SCRIPTS, luaUnit::kThreadWorldMask);
        world->runFile("/sas_tables.lua", false);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, "");
}

TEST(SasWorlds, ThreadWorldsCodeFramesAtOnce) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<std::string> failures(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            try {
                auto world = luaUnit::testing::makeHeadlessWorld("/", luaUnit::kThreadWorldMask);
                world->runString(kRoundTrips);
            } catch (const std::exception& error) {
                failures[t] = error.what();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<std::string>(kThreads));
}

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
