// Each Lua script of VEK_LUA_SCRIPT_DIR as one test case (see lua_script_test.h).
#include <gtest/gtest.h>

#include "tests/support/lua_script_test.h"

#ifndef VEK_LUA_SCRIPT_DIR
#error "VEK_LUA_SCRIPT_DIR names the folder of the scripts"
#endif

namespace {

// The parameter is a script's file name, with its ".lua".
class Script : public testing::TestWithParam<std::string> {};

TEST_P(Script, Runs) {
    const std::string failure = luaUnit::testing::runScript(VEK_LUA_SCRIPT_DIR, GetParam());
    EXPECT_EQ(failure, "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, Script, testing::ValuesIn(luaUnit::testing::listScripts(VEK_LUA_SCRIPT_DIR)),
                         luaUnit::testing::scriptCaseName);
// A missing or empty folder yields no cases; without this line GoogleTest would report the suite
// as a failure for never being instantiated.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Script);

}  // namespace
