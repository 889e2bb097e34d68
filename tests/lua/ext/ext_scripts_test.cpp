// Every script of scripts/ in a main world of its own against the fixture
// bundle: a script passes when it runs to its end.
#include "tests/lua/ext/ext_world.h"
#include "tests/support/lua_script_test.h"

namespace {

class ExtScripts : public ext_test::ExtWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(ExtScripts, Runs) {
    makeExtWorld();
    try {
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, ExtScripts, ::testing::ValuesIn(luaUnit::testing::listScripts(VEK_EXT_SCRIPTS)),
                         luaUnit::testing::scriptCaseName);

}  // namespace
