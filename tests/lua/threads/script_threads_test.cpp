// Script threads in real worlds: main worlds on the test thread start jobs
// whose scripts (scripts/) run in worlds of their own, share maps and
// queues with them, exchange queries, and are stopped as the host's release
// stops them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "lua/threads/threads_service.h"
#include "base/logging.h"
#include "base/script_stop.h"
#include "engine/core/core_state.h"
#include "lua/threads/thread_job.h"
#include "lua/threads/thread_registry.h"
#include "lua/world/lua_context.h"
#include "tests/lua/threads/thread_test_kit.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/stdout_capture.h"

namespace {

using lua::threads::ThreadJob;

constexpr const char* kScripts = THREADS_TEST_SCRIPTS;

using threads_test::allThreadsEnded;

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class ScriptThreads : public testing::Test {
protected:
    static void SetUpTestSuite() {
        engine::core::markMainThread();
        static const bool logging = (base::logging::setUp(), true);
        (void)logging;
        threads_test::useScriptFolder(kScripts);
    }

    void TearDown() override {
        lua::threads::stopAllThreads();
        EXPECT_TRUE(allThreadsEnded());
        ThreadJob::setStopWait(std::chrono::milliseconds(2000));
        threads_test::openGate();
    }

    static std::shared_ptr<luaUnit::LuaContext> mainWorld() { return luaUnit::testing::makeHeadlessWorld(kScripts); }

    static void run(const std::shared_ptr<luaUnit::LuaContext>& world, const std::string& script) {
        world->runFile(script, false);
    }

    // The service's release, as the host runs it.
    static void release() { lua::threads::ThreadsService::release(); }
};

TEST_F(ScriptThreads, FourThreadsEachWithItsOwnWorldShareMapsAndQueues) {
    run(mainWorld(), "/main_sharing.lua");
}

// The documented lock order (a flat-memory image lock before the shared
// structures' store lock, never the other way round) holds with the main
// world and three script threads nesting both at once.
TEST_F(ScriptThreads, FlatMemoryLockAndTheStoreLockInTheirDocumentedOrderNeverDeadlock) {
    run(mainWorld(), "/main_lock_order.lua");
}

TEST_F(ScriptThreads, QueriesFromSeveralSenderThreadsArriveInTheOrderSent) {
    run(mainWorld(), "/main_fifo.lua");
}

TEST_F(ScriptThreads, NamesResolveAgainstTheCallingScriptAndValuesCrossAsCopies) {
    run(mainWorld(), "/game/main_api.lua");
}

TEST_F(ScriptThreads, AJobAndItsQueueOutliveARestartOfTheMainWorld) {
    // A run-state restart destroys the main world and builds a new one
    // without running the release hooks.
    auto first = mainWorld();
    run(first, "/main_restart_1.lua");
    first.reset();
    run(mainWorld(), "/main_restart_2.lua");
}

TEST_F(ScriptThreads, AFinishedJobFailsItsQueueRefusesQueriesAndMakesWayForANewOne) {
    run(mainWorld(), "/main_finished.lua");
}

TEST_F(ScriptThreads, AQueryTakenAndNotAnsweredFailsWhenTheRunThatTookItEnds) {
    run(mainWorld(), "/main_taken.lua");
}

// Between the end of its queue and leaving the registry a job's thread is
// finished but still registered: a Thread call for the script in that
// moment starts a new job instead of handing back the finished one. The
// call comes as soon as the queue is seen ended, many times over, so that
// some calls fall in that moment.
TEST_F(ScriptThreads, AThreadCallRightAfterTheQueueEndedStartsANewJob) {
    const auto returns = [] { return std::string("return"); };
    for (int round = 0; round < 300; ++round) {
        const std::shared_ptr<ThreadJob> job = lua::threads::getOsThread("/returns.lua", returns);
        while (!job->finished())
            std::this_thread::yield();
        const std::shared_ptr<ThreadJob> next = lua::threads::getOsThread("/returns.lua", returns);
        ASSERT_NE(next->id(), job->id()) << "round " << round << ": the finished job came back";
        next->stop();
        job->stop();
    }
    EXPECT_TRUE(allThreadsEnded());
}

TEST_F(ScriptThreads, TheLastReferenceDroppedOnTheJobsOwnThreadLetsItEnd) {
    auto world = mainWorld();
    test_support::StdoutCapture capture;
    for (int round = 1; round <= 5; ++round) {
        // The main world lets go of the job before the script ends, so the
        // registry's reference, dropped by the thread itself, is the last.
        world->runString(R"(
            local board = oxy.share.get("quick")
            board.go = false
            oxy.os.Thread("quick")
            collectgarbage()
            collectgarbage()
            board.go = true
        )");
        ASSERT_TRUE(allThreadsEnded()) << round;
    }
    // A thread waiting for itself would only end through the stop's wait.
    EXPECT_EQ(capture.text().find("did not end"), std::string::npos) << capture.text();
    world->runString("assert(oxy.share.get('quick').runs == 5)");
}

TEST_F(ScriptThreads, AFailingScriptRunsAgainInTheSameWorldUntilStopped) {
    auto world = mainWorld();
    world->runString(R"(
        oxy.os.Thread("failing")
        require("wait")(function() return oxy.share.get("failing").runs_here == 2 end, "a second run")
    )");
    release();
    EXPECT_EQ(ThreadJob::running(), 0);
}

// A thread whose script is not there or does not compile is the caller's
// error at its call, from the main world and from a script thread alike,
// as a require of a missing or broken module is: nothing starts, so nothing
// is logged and nothing runs again.
TEST_F(ScriptThreads, AThreadWhoseScriptIsMissingOrDoesNotCompileIsTheCallersErrorAndNothingStarts) {
    struct Case {
        const char* name;
        const char* refusal;
    };
    const Case cases[] = {
        {"nothere", "script thread /nothere.lua refused: no file '/nothere.lua'"},
        {"broken", "script thread /broken.lua refused: [string \"/broken.lua\"]:2: unexpected symbol near '='"},
    };
    auto world = mainWorld();
    for (const Case& c : cases) {
        test_support::StdoutCapture capture;
        const std::string given =
            std::string("local name, refusal = [==[") + c.name + "]==], [==[" + c.refusal + "]==]\n";
        world->runString(given + R"lua(
            local ok, message = pcall(load("local job = oxy.os.Thread(...)", "=probe.lua"), name)
            assert(not ok and message == "probe.lua:1: " .. refusal, tostring(message))
        )lua");
        EXPECT_EQ(ThreadJob::running(), 0) << c.name;
        world->runString(given + R"(
            local asked = oxy.os.Thread("starter"):send(name)
            require("wait")(function() return not asked:busy() end, "the starter's answer")
            local said = asked:getResult()
            assert(said == '[string "/starter.lua"]:7: ' .. refusal, said)
        )");
        EXPECT_TRUE(allThreadsEnded()) << c.name;
        const std::string output = capture.text();
        for (const std::string& mark : {std::string("rror"), "/" + std::string(c.name) + ".lua"})
            EXPECT_EQ(output.find(mark), std::string::npos) << mark << "\n" << output;
    }
}

// A script whose own return hook raises fails at every run, its hook still
// set from the run before when the next one starts; it ends nothing but
// itself, and the stop ends it.
TEST_F(ScriptThreads, AScriptWhoseReturnHookRaisesFailsAtEveryRunUntilStopped) {
    auto world = mainWorld();
    std::string output;
    {
        test_support::StdoutCapture capture;
        world->runString(R"(
            oxy.os.Thread("hook_raises")
            require("wait")(function() return oxy.share.get("hook_raises").runs_here == 3 end, "a third run")
        )");
        release();
        output = capture.text();
    }
    EXPECT_EQ(ThreadJob::running(), 0);
    EXPECT_EQ(countOf(output, "attempt to concatenate a nil value (field 'name')"), countOf(output, "Error:"))
        << output;
    EXPECT_GE(countOf(output, "lua call error: '/hook_raises.lua'"), 3) << output;
    EXPECT_EQ(output.find("did not end"), std::string::npos) << output;
}

TEST_F(ScriptThreads, AStopEndsAScriptAtItsNextSleepWithoutAnErrorReport) {
    auto world = mainWorld();
    std::string output;
    {
        test_support::StdoutCapture capture;
        run(world, "/main_sleeper.lua");
        release();
        output = capture.text();
    }
    EXPECT_EQ(ThreadJob::running(), 0);
    EXPECT_NE(output.find(";INFO;thread stop script: /sleeper.lua"), std::string::npos) << output;
    EXPECT_EQ(output.find("Error:"), std::string::npos) << output;
    EXPECT_EQ(output.find("lua call error"), std::string::npos) << output;
    world->runString(R"(
        assert(not held:busy() and select("#", held:getResult()) == 0,
            "a query received and not answered fails when the stop ends the run")
        for _, q in ipairs(queued) do
            assert(not q:busy() and select("#", q:getResult()) == 0, "a queued query fails at the stop")
        end
        local late = job:send("late")
        assert(not late:busy() and select("#", late:getResult()) == 0, "a stopped job refuses queries")
        assert(select("#", job:receive()) == 0)
        -- The stopped job has left the registry: the name starts a new one.
        oxy.os.Thread("sleeper")
        require("wait")(function() return oxy.share.get("sleeper").starts == 2 end, "a new job")
    )");
}

// The stack a script thread gets holds the deepest nesting of native calls
// that Lua and the host let a script reach, each refused with an error.
TEST_F(ScriptThreads, AThreadsStackHoldsTheDeepestCallsLuaAllowsAScript) {
    auto world = mainWorld();
    world->runString(R"(
        oxy.os.Thread("deepest")
        local board = oxy.share.get("deepest")
        require("wait")(function() return board.outcome end, "the deepest calls")
        assert(board.outcome == "refused 28", board.outcome)
    )");
}

// The host's stop step tells every job at once and waits for none; it wakes
// a script from an oxy.sleep far longer than the stop's wait, so that the
// release finds every thread ended.
TEST_F(ScriptThreads, TheStopStepWakesEverySleepingScriptAndTheReleaseWaitsForNone) {
    auto world = mainWorld();
    world->runString(R"(
        oxy.os.Thread("long_sleeper_a")
        oxy.os.Thread("long_sleeper_b")
        local board = oxy.share.get("long_sleepers")
        require("wait")(function() return board.a and board.b end, "both scripts asleep")
    )");
    std::string output;
    {
        test_support::StdoutCapture capture;
        lua::threads::ThreadsService::stop();
        EXPECT_TRUE(allThreadsEnded()) << "a sleeping script was not woken";
        release();
        output = capture.text();
    }
    EXPECT_EQ(ThreadJob::running(), 0);
    for (const char* name : {"a", "b"})
        EXPECT_NE(output.find(std::string(";INFO;thread stop script: /long_sleeper_") + name + ".lua"),
                  std::string::npos)
            << output;
    EXPECT_EQ(output.find("did not end"), std::string::npos) << output;
    EXPECT_EQ(output.find("Error:"), std::string::npos) << output;
}

// Scripts that never sleep, or catch the stop's error, are ended by the
// count hook, well within the stop's wait.
class StubbornScripts : public ScriptThreads, public testing::WithParamInterface<const char*> {
protected:
    // Starts the case's script and gives what `stop` writes once it runs.
    std::string outputOfAStopWhileItRuns(const std::function<void()>& stop) {
        _world = mainWorld();
        _world->runString("oxy.os.Thread('" + name + "') require('wait')(function() return oxy.share.get('stubborn')." +
                          name + " end, 'the script running')");
        test_support::StdoutCapture capture;
        stop();
        return capture.text();
    }

    const std::string name = GetParam();

private:
    std::shared_ptr<luaUnit::LuaContext> _world;
};

TEST_P(StubbornScripts, AStopEndsAScriptThatNeverReachesASleep) {
    const std::string output = outputOfAStopWhileItRuns(&release);
    EXPECT_EQ(ThreadJob::running(), 0);
    EXPECT_NE(output.find("thread stop script: /" + name + ".lua"), std::string::npos) << output;
    EXPECT_EQ(output.find("did not end"), std::string::npos) << output;
    EXPECT_EQ(output.find("Error:"), std::string::npos) << output;
}

// The operator's stop, before the host takes it, ends such a script too:
// an end the operator asked for, told in one info line, no error, and the
// script is not run again.
TEST_P(StubbornScripts, TheOperatorsStopEndsAScriptThatNeverReachesASleepWithoutAnError) {
    const std::string output = outputOfAStopWhileItRuns([] {
        base::script_stop::request();
        EXPECT_TRUE(allThreadsEnded()) << "the script went on after the stop";
        base::script_stop::clear();
    });
    EXPECT_NE(output.find(";INFO;thread stop script: /" + name + ".lua ended by the operator's stop\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("thread stop script: /" + name + ".lua\n"), std::string::npos) << output;
    for (const char* errorMark : {"Error:", "error:", "traceback", ";ERROR;"})
        EXPECT_EQ(output.find(errorMark), std::string::npos) << errorMark << "\n" << output;
}

INSTANTIATE_TEST_SUITE_P(Scripts, StubbornScripts, testing::Values("spin", "spin_pcall", "sleep_pcall", "spin_hooked", "spin_locked"));

TEST_F(ScriptThreads, AScriptStuckInANativeCallIsLoggedLeftToEndAndForgotten) {
    ThreadJob::setStopWait(std::chrono::milliseconds(100));
    threads_test::shutGate();
    auto world = mainWorld();
    world->runString(R"(
        oxy.os.Thread("stuck")
        require("wait")(function() return oxy.share.get("stuck").starts == 1 end, "the script running")
    )");
    std::string output;
    {
        test_support::StdoutCapture capture;
        release();
        output = capture.text();
    }
    EXPECT_NE(output.find("thread stop script: /stuck.lua did not end within 100 ms"), std::string::npos) << output;
    EXPECT_EQ(ThreadJob::running(), 1);
    // The registry forgot it: the name starts a new job beside the old one.
    world->runString(R"(
        oxy.os.Thread("stuck")
        require("wait")(function() return oxy.share.get("stuck").starts == 2 end, "a new job")
    )");
    // Once its native call returns, the old script meets its stop.
    threads_test::openGate();
    for (int i = 0; i < 20000 && ThreadJob::running() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ThreadJob::running(), 1);
}

}  // namespace
