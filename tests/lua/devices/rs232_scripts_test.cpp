// Every script of scripts/rs232/ in a main world and in a script-thread world,
// with PORT naming an echoing peer's device, wait(result) polling a result
// until it is done, and sleep_ms(n).
#include <gtest/gtest.h>

#include "lua/world/lua_class_registry.h"
#include "tests/lua/devices/device_world.h"
#include "tests/lua/devices/echo_peer.h"
#include "tests/support/lua_script_test.h"

namespace {

const std::string kScripts = VEK_DEVICES_SCRIPT_DIR "/rs232";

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

std::vector<ScriptInWorld> everyScriptInBothWorlds() {
    std::vector<ScriptInWorld> cases;
    for (const std::string& name : luaUnit::testing::listScripts(kScripts))
        for (unsigned mask : {luaUnit::kMainWorldMask, luaUnit::kThreadWorldMask})
            cases.push_back({name, mask});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Rs232Scripts, ::testing::ValuesIn(everyScriptInBothWorlds()),
                         [](const ::testing::TestParamInfo<ScriptInWorld>& info) {
                             std::string name = info.param.script.substr(0, info.param.script.size() - 4);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name + (info.param.mask == luaUnit::kMainWorldMask ? "_main" : "_thread");
                         });

}  // namespace
