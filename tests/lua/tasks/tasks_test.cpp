// Every script of scripts/ in a main world of its own against the loopback
// servers (a script passes when it runs to its end); and what a script
// cannot show itself: the classes of a script-thread world, a world
// released while its request still runs, and the log's line of a failure.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/http/http_request_task.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_class_registry.h"
#include "tasks_world.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/stdout_capture.h"

namespace {

using tasks_test::TasksWorld;

class TasksScripts : public TasksWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(TasksScripts, Runs) {
    world = makeWorld(luaUnit::kMainWorldMask);
    try {
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, TasksScripts,
                         ::testing::ValuesIn(luaUnit::testing::listScripts(VEK_TASKS_SCRIPTS)),
                         luaUnit::testing::scriptCaseName);

class TasksWorlds : public TasksWorld {};

TEST_F(TasksWorlds, AScriptThreadWorldHasNoTaskClasses) {
    world = makeWorld(luaUnit::kThreadWorldMask);
    world->runString("assert(oxy == nil or (oxy.AsyncTask == nil and oxy.HttpRequestTask == nil))");
}

TEST_F(TasksWorlds, ARequestThatEndsAfterItsWorldWasReleasedCallsNoHandler) {
    world = makeWorld(luaUnit::kMainWorldMask);
    world->runString(
        "request = oxy.HttpRequestTask():setUrl(http_url('/delay/100'))\n"
        "request:addOnComplete(function() error('a handler of a released world ran') end)\n"
        "request:run()");
    lua_State* L = world->state();
    lua_getglobal(L, "request");
    engine::intrusive_ptr<engine::HttpRequestTask> request(LuaIntf::CppObject::fetch<engine::HttpRequestTask>(L, -1));
    lua_settop(L, 0);
    world.reset();
    ASSERT_TRUE(mainThread().runUntil([&] { return !request->isBusy(); }));
    EXPECT_EQ(request->getStatus(), engine::AsyncTask::status_completed);
    EXPECT_EQ(request->getRefCounter(), 1) << "only this test still holds the request";
}

// A failed request writes one line, which gives the reason its handlers
// get; a request that completes writes none.
TEST_F(TasksWorlds, AFailedRequestWritesOneLineWithTheReasonItsHandlersGet) {
    world = makeWorld(luaUnit::kMainWorldMask);
    test_support::StdoutCapture log;
    world->runString(
        "ended = 0\n"
        "local failed = oxy.HttpRequestTask():setUrl(http_url('/status/404'))\n"
        "failed:addOnError(function(_, _, why) reason = why; ended = ended + 1 end):run()\n"
        "oxy.HttpRequestTask():setUrl(http_url('/bytes/10')):addOnComplete(function() ended = ended + 1 end):run()");
    lua_State* L = world->state();
    ASSERT_TRUE(mainThread().runUntil([&] {
        lua_getglobal(L, "ended");
        const bool both = lua_tointeger(L, -1) == 2;
        lua_pop(L, 1);
        return both;
    }));
    lua_getglobal(L, "reason");
    const std::string reason = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    EXPECT_EQ(reason, "HTTP status 404");
    EXPECT_EQ(log.count("http rx error="), 1u) << log.text();
    EXPECT_TRUE(log.contains("http rx error=0 code=404 url=http://127.0.0.1:")) << log.text();
    EXPECT_TRUE(log.contains("/status/404 reason=HTTP status 404\n")) << log.text();
}

}  // namespace
