// os.exit in a script world: the host's stop with the script's exit code
// instead of the C library's exit. The call ends the running script, also
// one that catches the error or resumed the coroutine that called it, and
// marks the world as ended; a code that is no integer or boolean raises
// and asks for nothing.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "base/script_stop.h"
#include "lua/kit/lua_exception.h"
#include "lua/world/lua_context.h"
#include "tests/support/test_world_bindings.h"

namespace {

namespace stop = base::script_stop;

class ScriptExitWorld : public testing::Test {
protected:
    void SetUp() override { stop::clear(); }
    void TearDown() override { stop::clear(); }

    std::shared_ptr<luaUnit::LuaContext> world = luaUnit::testing::createWorld(true, luaUnit::kMainWorldMask);
    lua_State* L = world->state();

    // The error of the chunk, or "" when it returned.
    std::string run(const std::string& chunk) {
        try {
            world->runString(chunk + "\nreturn nil");
            lua_pop(L, 1);
            return "";
        } catch (const LuaIntf::LuaException& error) {
            return error.what();
        }
    }
    bool reached() {
        const bool seen = lua_getglobal(L, "reached") != LUA_TNIL;
        lua_pop(L, 1);
        return seen;
    }
};

TEST_F(ScriptExitWorld, TheCallEndsTheScriptAndAsksForTheStopWithItsCode) {
    struct Case {
        const char* chunk;
        int code;
    };
    const std::vector<Case> cases = {
        {"os.exit(3) reached = true", 3},
        {"pcall(os.exit, 3) reached = true", 3},
        {"while true do pcall(os.exit, 3) reached = true end", 3},
        {"local body = coroutine.wrap(function() os.exit(4) end) pcall(body) reached = true", 4},
        {"os.exit() reached = true", 0},
        {"os.exit(true, true) reached = true", 0},
        {"os.exit(false) reached = true", 1},
        {"os.exit(-1) reached = true", 255},
        {"os.exit(256 + 7) reached = true", 7},
        {"os.exit('12') reached = true", 12},
    };
    for (const Case& c : cases) {
        stop::clear();
        world->scriptEnded = false;
        lua_pushnil(L);
        lua_setglobal(L, "reached");
        const std::string error = run(c.chunk);
        EXPECT_NE(error.find(stop::kExitMessage), std::string::npos) << c.chunk << ": " << error;
        EXPECT_FALSE(reached()) << c.chunk;
        EXPECT_TRUE(stop::requested()) << c.chunk;
        EXPECT_EQ(stop::cause(), stop::Cause::ScriptExit) << c.chunk;
        EXPECT_EQ(stop::exitCode(), c.code) << c.chunk;
        EXPECT_TRUE(world->scriptEnded) << c.chunk;
    }
}

TEST_F(ScriptExitWorld, OnlyTheFirstStopCountsAndTheLaterCallStillEndsItsScript) {
    ASSERT_TRUE(stop::request(stop::Cause::Terminate));
    EXPECT_NE(run("pcall(os.exit, 6) reached = true").find(stop::kStopMessage), std::string::npos);
    EXPECT_FALSE(reached());
    EXPECT_EQ(stop::cause(), stop::Cause::Terminate);
    EXPECT_EQ(stop::exitCode(), 0);
}

TEST_F(ScriptExitWorld, ACodeThatIsNoIntegerRaisesAndAsksForNothing) {
    for (const char* code : {"{}", "'three'", "2.5", "function() end"}) {
        const std::string error = run(std::string("os.exit(") + code + ")");
        EXPECT_NE(error.find("bad argument #1 to 'exit'"), std::string::npos) << code << ": " << error;
        EXPECT_FALSE(stop::requested()) << code;
        EXPECT_FALSE(world->scriptEnded) << code;
    }
    // The world goes on as before.
    EXPECT_EQ(run("local n = 0 for i = 1, 100000 do n = n + i end reached = n"), "");
    EXPECT_TRUE(reached());
}

}  // namespace
