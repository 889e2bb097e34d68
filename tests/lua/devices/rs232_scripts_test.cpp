// Every script of scripts/rs232/ in a main world and in a script-thread world,
// with PORT naming an echoing peer's device, wait(result) polling a result
// until it is done, and sleep_ms(n); and those of scripts/rs232_silent/ with
// PORT naming a peer that never reads.
#include <gtest/gtest.h>

#include <chrono>

#include "lua/world/lua_class_registry.h"
#include "tests/devices/pty_hang_up.h"
#include "tests/devices/result_wait.h"
#include "tests/lua/devices/device_world.h"
#include "tests/lua/devices/echo_peer.h"
#include "tests/support/lua_script_test.h"

namespace {

const std::string kScripts = VEK_DEVICES_SCRIPT_DIR "/rs232";
const std::string kSilentScripts = VEK_DEVICES_SCRIPT_DIR "/rs232_silent";

struct ScriptInWorld {
    std::string script;
    unsigned mask;
};

class Rs232Scripts : public ::testing::TestWithParam<ScriptInWorld> {};

TEST_P(Rs232Scripts, Runs) {
    lua_devices_test::EchoPeer peer;
    auto world = lua_devices_test::makeDeviceWorld(kScripts, peer.path(), GetParam().mask);
    EXPECT_NO_THROW(world->runFile("/" + GetParam().script, false));
}

class Rs232SilentPeerScripts : public ::testing::TestWithParam<ScriptInWorld> {};

// A port that waited for the device would keep the script (and the world's
// end) waiting for ever: the peer hangs up after 10 s, so that the case ends.
TEST_P(Rs232SilentPeerScripts, RunsWithoutWaitingForTheDevice) {
    devices::testing::PtyPair silent;
    auto world = lua_devices_test::makeDeviceWorld(kSilentScripts, silent.slavePath(), GetParam().mask);
    const auto start = std::chrono::steady_clock::now();
    {
        devices::testing::HangUpUnlessDone watchdog(silent, std::chrono::milliseconds(10000));
        EXPECT_NO_THROW(world->runFile("/" + GetParam().script, false));
        world.reset();
    }
    EXPECT_LT(devices::testing::msSince(start), 10000) << "the script waited for the device";
}

std::vector<ScriptInWorld> everyScriptInBothWorlds(const std::string& folder) {
    std::vector<ScriptInWorld> cases;
    for (const std::string& name : luaUnit::testing::listScripts(folder))
        for (unsigned mask : {luaUnit::kMainWorldMask, luaUnit::kThreadWorldMask})
            cases.push_back({name, mask});
    return cases;
}

std::string caseName(const ::testing::TestParamInfo<ScriptInWorld>& info) {
    std::string name = info.param.script.substr(0, info.param.script.size() - 4);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + (info.param.mask == luaUnit::kMainWorldMask ? "_main" : "_thread");
}

INSTANTIATE_TEST_SUITE_P(Scripts, Rs232Scripts, ::testing::ValuesIn(everyScriptInBothWorlds(kScripts)), caseName);
INSTANTIATE_TEST_SUITE_P(Scripts, Rs232SilentPeerScripts,
                         ::testing::ValuesIn(everyScriptInBothWorlds(kSilentScripts)), caseName);

}  // namespace
