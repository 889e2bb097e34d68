// Every script of scripts/ in a main world of its own against the loopback
// servers (a script passes when it runs to its end); and what a script
// cannot show itself: the classes of a script-thread world, and a world
// released while its request still runs.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/http/http_request_task.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_class_registry.h"
#include "tasks_world.h"
#include "tests/support/lua_script_test.h"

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

}  // namespace
