// The scripts of this folder whose names are in both worlds run in a script
// thread's world as well (made on the test thread, as the main one is).
#include <gtest/gtest.h>

#include <string>

#include "lua/world/lua_class_registry.h"
#include "tests/support/lua_script_test.h"

namespace {

class ThreadWorldScript : public testing::TestWithParam<std::string> {};

TEST_P(ThreadWorldScript, Runs) {
    std::string failure;
    try {
        auto world = luaUnit::testing::makeHeadlessWorld(VEK_LUA_SCRIPT_DIR, luaUnit::kThreadWorldMask);
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    EXPECT_EQ(failure, "") << GetParam();
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, ThreadWorldScript, testing::Values("utils_json_edges.lua", "text_chunks.lua"),
                         luaUnit::testing::scriptCaseName);

}  // namespace
