// Every script of scripts/ in a main world of its own against the fixture
// bundle: a script passes when it runs to its end.
#include "tests/lua/spine/spine_world.h"
#include "tests/support/lua_script_test.h"

namespace {

class SpineScripts : public spine_test::SpineWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(SpineScripts, Runs) {
    makeSpineWorld();
    try {
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, SpineScripts, ::testing::ValuesIn(luaUnit::testing::listScripts(VEK_SPINE_SCRIPTS)),
                         luaUnit::testing::scriptCaseName);

}  // namespace
