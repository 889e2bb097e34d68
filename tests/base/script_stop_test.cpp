// The operator's stop in a Lua state: a pending request ends a script that
// never returns, also one that catches every error, until the host has taken
// it; a request made while the host is ending anyway changes nothing.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <stdexcept>
#include <string>

#include "base/params_lua_state.h"
#include "base/script_stop.h"

namespace {

namespace stop = base::script_stop;

class ScriptStop : public testing::Test {
protected:
    void SetUp() override { stop::clear(); }
    void TearDown() override { stop::clear(); }

    // Runs the chunk in a new watched state; Lua's error text, or "" when it returned.
    static std::string runWatched(const std::string& chunk) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        stop::watch(L);
        std::string error;
        if (luaL_dostring(L, chunk.c_str()) != LUA_OK)
            error = lua_tostring(L, -1);
        lua_close(L);
        return error;
    }
};

TEST_F(ScriptStop, PendingRequestEndsLoopsThatNeverReturn) {
    const char* loops[] = {
        "while true do end",
        "while true do pcall(function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function(m) return m end) end",
        "local co = coroutine.wrap(function() while true do end end) co()",
    };
    ASSERT_TRUE(stop::request());
    EXPECT_FALSE(stop::request());
    for (const char* loop : loops)
        EXPECT_NE(runWatched(loop).find(stop::kStopMessage), std::string::npos) << loop;
}

TEST_F(ScriptStop, ScriptsRunNormallyOnceTheStopIsTakenOrWithoutOne) {
    const std::string sum = "local n = 0 for i = 1, 100000 do n = n + i end assert(n == 5000050000)";
    EXPECT_EQ(runWatched(sum), "");
    ASSERT_TRUE(stop::request());
    EXPECT_TRUE(stop::take());
    EXPECT_FALSE(stop::take());
    EXPECT_TRUE(stop::requested());
    EXPECT_EQ(runWatched(sum), "");
}

// The request that raises the stop sets its cause, which the script's error
// names, and its exit code (the low 8 bits); later ones change neither, nor
// does the host's taking it.
TEST_F(ScriptStop, TheFirstRequestSetsTheCauseAndCodeThatTheScriptSees) {
    struct Case {
        stop::Cause cause;
        int code;
        int kept;
        const char* message;
    };
    const Case cases[] = {
        {stop::Cause::Terminate, 0, 0, stop::kStopMessage},
        {stop::Cause::Interrupt, 0, 0, stop::kInterruptMessage},
        {stop::Cause::HangUp, 0, 0, stop::kHangUpMessage},
        {stop::Cause::ScriptExit, 3, 3, stop::kExitMessage},
        {stop::Cause::ScriptExit, -1, 255, stop::kExitMessage},
        {stop::Cause::ScriptExit, 256 + 9, 9, stop::kExitMessage},
    };
    for (const Case& c : cases) {
        stop::clear();
        EXPECT_EQ(stop::cause(), stop::Cause::Terminate);
        EXPECT_EQ(stop::exitCode(), 0);
        ASSERT_TRUE(stop::request(c.cause, c.code));
        EXPECT_FALSE(stop::request(stop::Cause::ScriptExit, 77));
        EXPECT_EQ(stop::cause(), c.cause);
        EXPECT_EQ(stop::exitCode(), c.kept);
        const std::string error = runWatched("while true do end");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(stop::take());
        EXPECT_EQ(stop::cause(), c.cause);
        EXPECT_EQ(stop::exitCode(), c.kept);
    }
}

namespace {
int notices = 0;
void countNotice() noexcept { ++notices; }
}  // namespace

TEST_F(ScriptStop, TheNoticeComesOnceWithTheRequestThatRaisesTheStop) {
    notices = 0;
    stop::setRequestNotice(&countNotice);
    EXPECT_TRUE(stop::request(stop::Cause::Interrupt));
    EXPECT_FALSE(stop::request());
    EXPECT_TRUE(stop::take());
    stop::setRequestNotice(nullptr);
    EXPECT_EQ(notices, 1);
}

TEST_F(ScriptStop, RequestWhileTheHostEndsAnywayChangesNothing) {
    stop::beginEnding();
    EXPECT_FALSE(stop::request());
    EXPECT_FALSE(stop::requested());
    EXPECT_EQ(runWatched("for i = 1, 100000 do end"), "");
}

TEST_F(ScriptStop, ConfigurationScriptThatNeverReturnsIsEndedToo) {
    base::params::ParamsLuaState state;
    ASSERT_TRUE(stop::request());
    try {
        state.runText("while true do end", "=config");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(stop::kStopMessage), std::string::npos) << e.what();
    }
}

}  // namespace
