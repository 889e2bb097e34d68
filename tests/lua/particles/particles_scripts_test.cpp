// Every script of scripts/ in a main world of its own against the fixture
// bundle: a script passes when it runs to its end.
#include "tests/lua/res/res_world.h"
#include "tests/support/lua_script_test.h"

namespace {

class ParticlesScripts : public res_test::ResWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(ParticlesScripts, Runs) {
    makeWorldIn(VEK_PARTICLES_SCRIPTS);
    try {
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, ParticlesScripts,
                         ::testing::ValuesIn(luaUnit::testing::listScripts(VEK_PARTICLES_SCRIPTS)),
                         luaUnit::testing::scriptCaseName);

}  // namespace
