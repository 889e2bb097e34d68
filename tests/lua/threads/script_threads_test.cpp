// Script threads in real worlds: main worlds on the test thread start jobs
// whose scripts (scripts/) run in worlds of their own, share maps and
// queues with them, exchange queries, and are stopped as the host's release
// stops them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "lua/threads/threads_service.h"
#include "base/script_stop.h"
#include "engine/core/core_state.h"
#include "lua/threads/thread_job.h"
#include "lua/threads/thread_registry.h"
#include "lua/world/lua_context.h"
#include "tests/lua/threads/thread_test_kit.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/manual_blocks.h"
#include "tests/support/stdout_capture.h"

namespace {

using lua::threads::ThreadJob;

constexpr const char* kScripts = THREADS_TEST_SCRIPTS;

using threads_test::allThreadsEnded;

// Polls what was written until it holds the part (a bound, not a timing:
// a line that never comes fails the case after 20 s).
bool waitForText(const test_support::StdoutCapture& capture, const std::string& part) {
    for (int i = 0; i < 4000 && !capture.contains(part); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return capture.contains(part);
}

// The failures that the counting lines of a thread's log stand for.
int countedFailures(const std::string& output, const std::string& path) {
    const std::regex counted("thread script " + path + " failed ([0-9]+) more times? with the same error");
    int total = 0;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), counted); it != std::sregex_iterator(); ++it)
        total += std::stoi((*it)[1]);
    return total;
}

// Every line is one of the log's entries ("time;LEVEL;message") or a line
// of an entry's traceback.
bool allInTheLogsForm(const std::string& output) {
    static const std::regex entry("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3};[A-Z]+;.*");
    size_t from = 0;
    for (size_t end = output.find('\n'); end != std::string::npos; from = end + 1, end = output.find('\n', from)) {
        const std::string line = output.substr(from, end - from);
        if (line != "stack traceback:" && line.rfind('\t', 0) != 0 && !std::regex_match(line, entry))
            return false;
    }
    return from == output.size();
}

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
        threads_test::useProgramLog();
        threads_test::useScriptFolder(kScripts);
    }

    void TearDown() override {
        lua::threads::stopAllThreads();
        EXPECT_TRUE(allThreadsEnded());
        ThreadJob::setStopWait(std::chrono::milliseconds(2000));
        ThreadJob::setRepeatQuiet(std::chrono::minutes(1));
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
            -- The fourth run's start: the third has failed by then, while a
            -- stop that came during the third could end it before its hook raises.
            require("wait")(function() return oxy.share.get("hook_raises").runs_here == 4 end, "a fourth run")
        )");
        release();
        output = capture.text();
    }
    EXPECT_EQ(ThreadJob::running(), 0);
    EXPECT_EQ(countOf(output, "failed (it runs again in 0.5 s): "), 1u) << output;
    EXPECT_NE(output.find("attempt to concatenate a nil value (field 'name')"), std::string::npos) << output;
    EXPECT_GE(countedFailures(output, "/hook_raises.lua"), 2) << output;
    EXPECT_EQ(output.find("did not end"), std::string::npos) << output;
}

// A thread whose script fails writes each failure as one entry of the log
// (time, level, the script, Lua's error with its place, one traceback, when
// it runs again) and counts the same error at the runs after it, told in a
// line once a quiet spell has passed, when another error comes and when the
// thread ends: no failure is lost, none is written twice, and nothing is
// written beside the log's own entries.
TEST_F(ScriptThreads, AScriptFailingAtEveryRunWritesItsErrorOnceAndThenCountsIt) {
    struct Case {
        const char* name;
        std::chrono::milliseconds quiet;
        std::vector<std::string> entries;  // in full, each once, in order
        const char* waitedFor;
    };
    const std::string misspelt = "attempt to call a nil value (field 'rnadom')";
    const Case cases[] = {
        {"misspelt",
         std::chrono::milliseconds(1000),
         {";ERROR;thread script /misspelt.lua failed (it runs again in 0.5 s): [string \"/misspelt.lua\"]:5: " +
          misspelt + "\nstack traceback:\n\t[string \"/misspelt.lua\"]:5: in "},
         "more times with the same error (it runs again in 0.5 s): [string \"/misspelt.lua\"]:5: "},
        {"misspelt_then_empty",
         std::chrono::minutes(1),
         {";ERROR;thread script /misspelt_then_empty.lua failed (it runs again in 0.5 s): "
          "[string \"/misspelt_then_empty.lua\"]:6: " +
              misspelt + "\nstack traceback:\n",
          ";ERROR;thread script /misspelt_then_empty.lua failed 2 more times with the same error: "
          "[string \"/misspelt_then_empty.lua\"]:6: " +
              misspelt + "\n",
          ";ERROR;thread script /misspelt_then_empty.lua failed (it runs again in 0.5 s): "
          "[string \"/misspelt_then_empty.lua\"]:8: the drum is empty\nstack traceback:\n\t[C]: in function 'error'\n"},
         "the drum is empty"},
    };
    for (const Case& c : cases) {
        const std::string path = "/" + std::string(c.name) + ".lua";
        ThreadJob::setRepeatQuiet(c.quiet);
        auto world = mainWorld();
        std::string output;
        {
            test_support::StdoutCapture capture;
            world->runString("oxy.os.Thread('" + std::string(c.name) + "')");
            EXPECT_TRUE(waitForText(capture, c.waitedFor)) << c.name << "\n" << capture.text();
            release();
            output = capture.text();
        }
        ASSERT_TRUE(allThreadsEnded()) << c.name;
        size_t at = 0;
        for (const std::string& entry : c.entries) {
            EXPECT_EQ(countOf(output, entry), 1u) << c.name << ": " << entry << "\n" << output;
            const size_t found = output.find(entry);
            EXPECT_TRUE(found != std::string::npos && found >= at) << c.name << ": out of order: " << entry;
            at = found == std::string::npos ? at : found;
        }
        EXPECT_EQ(countOf(output, "stack traceback:"), c.entries.size() == 1 ? 1u : 2u) << c.name << "\n" << output;
        for (const char* other : {"Error:", "lua call error", "C++ stack traceback"})
            EXPECT_EQ(output.find(other), std::string::npos) << c.name << ": " << other << "\n" << output;
        EXPECT_TRUE(allInTheLogsForm(output)) << c.name << "\n" << output;
        const int told = static_cast<int>(countOf(output, "failed (it runs again")) + countedFailures(output, path);
        // Every failed run is told once; the stop may end one last run
        // that counted itself before it could fail.
        world->runString("local told = " + std::to_string(told) + "\nlocal runs = oxy.share.get('" + c.name +
                         "').runs_here\nassert(runs == told or runs == told + 1, runs .. ' runs, ' .. told .. ' told')");
    }
    // The reference says it as it is written.
    const std::string row = test_support::pageLine("lua-api.md", "**How a script thread's failure is logged.**");
    for (const char* said : {"\"thread script /x.lua failed (it runs again in 0.5 s): \"",
                             "\"thread script /x.lua failed 119 more times with the same error (it runs again in 0.5 s): \""})
        EXPECT_NE(row.find(said), std::string::npos) << said << "\n" << row;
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
