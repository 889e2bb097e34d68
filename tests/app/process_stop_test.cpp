// The operator's stop: SIGTERM (and SIGHUP alike, unless its starter ignores
// it) ends the terminal in order
// (the release runs, exit code 0) also while a script never returns (under a
// hook of its own too, in a coroutine, a script thread, a service screen or
// a configuration script), and so does a SIGINT that the frame loop cannot
// take as a quit; a native call that never returns is ended without the
// release after a grace period, the accounting memory closed; neither the
// stop nor a script's end waits for a serial device; a standard output whose
// reader is gone ends nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/app/process_runner.h"
#include "tests/devices/pty_pair.h"

namespace {

using namespace process_test;

TEST(ProcessStop, TerminateEndsTheProcessInOrderEvenWhileAScriptLoops) {
    struct Case {
        const char* label;
        std::string mainBody;
        std::string configExtra;
        std::string initText = "";
        std::string threadScript = "";  // the text of /game/looper.lua, started by the main script
        // The start of the info line that tells what the stop ended (none
        // where the frames or a script function called by the host ran).
        std::string ended = "";
        // SIGHUP (a closed session, a log rotation's kill -HUP) stops as SIGTERM does.
        int signal = SIGTERM;
        const char* signalName = "SIGTERM";
    };
    const std::vector<Case> cases = {
        {"idle frames that ignore the window's quit", "oxy.log('looping')", "app_close = false\n"},
        {"endless loop", "oxy.log('looping')\nwhile true do end", ""},
        {"endless loop, SIGHUP", "oxy.log('looping')\nwhile true do end", "", "", "", "", SIGHUP, "SIGHUP"},
        {"loop that catches every error",
         "oxy.log('looping')\nwhile true do pcall(function() while true do end end) end", ""},
        {"loop in a coroutine", "oxy.log('looping')\ncoroutine.wrap(function() while true do end end)()", ""},
        {"loop after the script's own hook is gone",
         "debug.sethook(function() end, '', 100)\ndebug.sethook()\noxy.log('looping')\nwhile true do end", ""},
        {"loop under the script's own hook",
         "debug.sethook(function() end, 'cr')\noxy.log('looping')\nwhile true do local x = math.abs(1) end", ""},
        {"loop in a configuration script", "", "io.write('looping\\n') io.flush() while true do end\n", "", "",
         "configuration stop script: /config.html ended by the operator's stop"},
        {"loop in the first script of the game world", "", "", "oxy.log('looping')\nwhile true do end", "",
         "game stop script: /system/init.lua ended by the operator's stop"},
        // The thread meets the stop before the host takes it, and says so,
        // or only the release's stop of the thread, which is no error either.
        {"loop in a script thread", "oxy.os.Thread('/game/looper')", "", "", "oxy.log('looping')\nwhile true do end",
         "thread stop script: /game/looper.lua"},
        {"loop of pcalls in a script thread", "oxy.os.Thread('/game/looper')", "", "",
         "oxy.log('looping')\nwhile true do pcall(function() while true do end end) end\n",
         "thread stop script: /game/looper.lua"},
        {"loop in a service screen's render call",
         "local screen = oxy.ImGuiActor():setParent(oxy.getStage())\n"
         "screen:setRender(function() oxy.log('looping') while true do pcall(function() while true do end end) end end)",
         ""},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, c.mainBody, c.initText, c.configExtra);
        if (!c.threadScript.empty())
            folder.write("game/looper.lua", c.threadScript);
        Child child(folder, {}, "quva_probe", {{"QUVA_PROBE", "threads"}});
        ASSERT_TRUE(child.waitForOutput("looping")) << c.label;
        child.signal(c.signal);
        const ProcessResult r = child.wait();
        ASSERT_FALSE(r.timedOut) << c.label << "\n" << r.out;
        EXPECT_EQ(r.exitCode, 0) << c.label << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, std::string("stopped by the operator (") + c.signalName + "): ending in order"), 1)
            << c.label << "\n" << r.out;
        // No restart of the world, and the release joined every thread.
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "probe: threads at exit=1"), 1) << c.label << "\n" << r.out;
        // The operator's stop is no error of the script's: no error line, no
        // traceback, and one info line for what it ended.
        EXPECT_FALSE(hasErrorLine(r.out)) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "traceback"), 0) << c.label << "\n" << r.out;
        if (!c.ended.empty())
            EXPECT_EQ(countLines(r.out, ";INFO;" + c.ended), 1) << c.label << "\n" << r.out;
    }
}

// A pattern whose backtracking outlasts any test: no Lua instruction runs
// inside it, so only the grace period ends it.
constexpr const char* kNativeCallThatNeverReturns = "string.rep('a', 60):find(string.rep('a-', 25) .. 'b')";

// A frame that does not return is said once, past its bound, with the
// traceback of the game's script where it stands; the operator's stop that
// ends it says where too, and still ends in order. A frame inside one
// native call, where no script runs, is said by the watch itself.
TEST(ProcessStop, AFrameThatDoesNotReturnIsNamedWithTheScriptsPlaceAndSoIsTheStopThatEndsIt) {
    const std::string stalled = "the frame has not returned for 3 s; the script stands here:";
    const std::string native =
        "the frame has not returned for 3 s; no script of it has run since: the main thread is inside a native call";
    {
        WorkFolder folder;
        writeScriptTree(folder,
                        "local function spin()\n"
                        "  while true do end\n"
                        "end\n"
                        "oxy.getAppEvents():addOnUpdate(function() oxy.log('looping') spin() end)");
        Child child(folder, {});
        ASSERT_TRUE(child.waitForOutput(stalled));
        child.signal(SIGTERM);
        const ProcessResult r = child.wait();
        ASSERT_FALSE(r.timedOut) << r.out;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_EQ(countLines(r.out, stalled), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "script stopped: the process is ending (SIGTERM), where the frame stood:"), 1)
            << r.out;
        // Both tracebacks stand in the loop, called from the handler.
        EXPECT_EQ(countLines(r.out, "/system/main.lua\"]:3: in upvalue 'spin'"), 2) << r.out;
        EXPECT_EQ(countLines(r.out, "/system/main.lua\"]:5: in function"), 2) << r.out;
        EXPECT_EQ(countLines(r.out, native), 0) << r.out;
        EXPECT_EQ(countLines(r.out, "stopped by the operator (SIGTERM): ending in order"), 1) << r.out;
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << r.out;
    }
    {
        WorkFolder folder;
        writeScriptTree(folder, std::string("oxy.log('calling')\n") + kNativeCallThatNeverReturns);
        Child child(folder, {});
        const bool said = child.waitForOutput(native);
        child.signal(SIGKILL);
        const ProcessResult r = child.wait();
        ASSERT_TRUE(said) << r.out;
        EXPECT_EQ(countLines(r.out, native), 1) << r.out;
        EXPECT_EQ(countLines(r.out, stalled), 0) << r.out;
    }
}

// A SIGHUP its starter chose to ignore (`nohup quva &`) stays ignored: the
// session's end leaves the terminal running, and SIGTERM still stops it.
TEST(ProcessStop, AHangUpIgnoredByTheStarterStaysIgnored) {
    WorkFolder folder;
    writeScriptTree(folder, "oxy.log('looping')");
    Child child(folder, {programPath().string()}, "/usr/bin/nohup");
    ASSERT_TRUE(child.waitForOutput("looping"));
    child.signal(SIGHUP);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "stopped by the operator (SIGHUP)"), 0) << r.out;
    EXPECT_EQ(countLines(r.out, "stopped by the operator (SIGTERM): ending in order"), 1) << r.out;
}

// A standard output whose reader is gone before the start (`quva | true`, a
// log reader that failed to start): every line is lost, and nothing ends;
// the frames book, and the stop ends the terminal in order. What the test
// sees comes through files: a mark the frames write, and one the script
// world's close writes as the release closes it.
TEST(ProcessStop, AStandardOutputWhoseReaderIsGoneEndsNothing) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "released = setmetatable({}, {__gc = function() io.open('released', 'w'):close() end})\n"
                    "local frames = 0\n"
                    "oxy.getAppEvents():addOnUpdate(function()\n"
                    "  frames = frames + 1\n"
                    "  sram.incCredit(1, sram.CreditFrom.bill)\n"
                    "  oxy.log('frame ', frames)\n"
                    "  print('printed ', frames)\n"
                    "  if frames == 30 then io.open('booked', 'w'):close() end\n"
                    "end)");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    Child child(folder, {}, "quva", {}, "run", ends[1]);
    ::close(ends[1]);
    for (int tries = 0; tries < 3000 && !folder.exists("booked"); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(folder.exists("booked"));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0) << "ended by " << strsignal(r.signal) << "\n" << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(folder.exists("released")) << r.err;

    writeScriptTree(folder, "oxy.log('credit kept ', sram.getCredit() >= 30 and 'every booking' or sram.getCredit())\noxy.Run('_exit')()");
    const ProcessResult next = run(folder, {});
    EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
    EXPECT_EQ(countLines(next.out, "credit kept every booking"), 1) << next.out;
}


// Whatever asked for the stop, a main thread inside one native call is ended
// within the bound without the release, and the accounting memory is closed
// first: the credit booked before is in the next process's memory.
TEST(ProcessStop, AStopDuringANativeCallThatNeverReturnsEndsWithoutTheReleaseTheMemoryClosed) {
    struct Case {
        const char* label;
        int signal;  // 0: a script thread's os.exit asks
        const char* cause;
    };
    const std::vector<Case> cases = {
        {"SIGTERM", SIGTERM, "the operator (SIGTERM)"},
        {"SIGINT", SIGINT, "the operator (SIGINT)"},
        {"a script thread's os.exit", 0, "the script's os.exit"},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, std::string("sram.incCredit(10, sram.CreditFrom.bill)\n") +
                                    (c.signal ? "oxy.os.Thread('/game/watcher')\n" : "oxy.os.Thread('/game/leaver')\n") +
                                    "oxy.log('looping')\noxy.share.get('main').calling = true\n" +
                                    kNativeCallThatNeverReturns);
        // Once the main thread is in its call: a signal that came a few
        // instructions before it would be taken there, in order.
        const std::string inTheCall = "while not oxy.share.get('main').calling do oxy.sleep(10) end\noxy.sleep(500)\n";
        folder.write("game/leaver.lua", inTheCall + "os.exit(9)\n");
        folder.write("game/watcher.lua", inTheCall + "oxy.log('inside the call')\n");
        Child child(folder, {}, "quva_probe", {{"QUVA_PROBE", "threads"}});
        ASSERT_TRUE(child.waitForOutput(c.signal ? "inside the call" : "looping")) << c.label;
        if (c.signal)
            child.signal(c.signal);
        const ProcessResult r = child.wait();
        ASSERT_FALSE(r.timedOut) << c.label << "\n" << r.out;
        EXPECT_EQ(r.exitCode, kExitMinusOne) << c.label << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(std::string("the stop asked for by ") + c.cause + " was not taken within 5 s"), std::string::npos)
            << c.label << "\n" << r.err;
        EXPECT_NE(r.err.find("ended without the release, the accounting memory closed"), std::string::npos)
            << c.label << "\n" << r.err;
        EXPECT_EQ(countLines(r.out, "probe: threads at exit="), 0) << c.label << "\n" << r.out;

        writeScriptTree(folder, "oxy.log('credit kept ', sram.getCredit())\noxy.Run('_exit')()");
        const ProcessResult next = run(folder, {});
        EXPECT_EQ(next.exitCode, 0) << c.label << "\n" << next.out << next.err;
        EXPECT_EQ(countLines(next.out, "credit kept 10"), 1) << c.label << "\n" << next.out;
    }
}

// The operator's SIGINT is a quit: the frame loop takes it at its next frame
// (and leaves it with app_close off); one it cannot take, because the main
// script never returns, ends as SIGTERM's stop does.
TEST(ProcessStop, InterruptIsAQuitAndEndsInOrderAlsoWhileAScriptLoops) {
    struct Case {
        const char* label;
        std::string mainBody;
        std::string configExtra;
        // Of "stopped by the operator (SIGINT)": 1 where the frame loop cannot
        // take the quit, -1 where it can (the line is not counted: a frame of
        // a loaded machine may outlast the wait for the quit).
        int stopLines;
    };
    const std::string onUpdate = "oxy.getAppEvents():addOnUpdate(function()\n";
    const std::vector<Case> cases = {
        {"idle frames", "oxy.log('looping')", "", -1},
        {"a loop in an update handler", onUpdate + "  oxy.log('looping')\n  while true do end\nend)", "", 1},
        {"a loop that catches every error",
         onUpdate + "  oxy.log('looping')\n  while true do pcall(function() while true do end end) end\nend)", "", 1},
        {"a loop in a configuration script", "", "io.write('looping\\n') io.flush() while true do end\n", 1},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, c.mainBody, "", c.configExtra);
        Child child(folder, {}, "quva_probe", {{"QUVA_PROBE", "threads"}});
        ASSERT_TRUE(child.waitForOutput("looping")) << c.label;
        child.signal(SIGINT);
        const ProcessResult r = child.wait();
        ASSERT_FALSE(r.timedOut) << c.label << "\n" << r.out;
        EXPECT_EQ(r.signal, 0) << c.label << ": ended by " << strsignal(r.signal) << "\n" << r.out << r.err;
        EXPECT_EQ(r.exitCode, 0) << c.label << "\n" << r.out << r.err;
        if (c.stopLines >= 0)
            EXPECT_EQ(countLines(r.out, "stopped by the operator (SIGINT): ending in order"), c.stopLines)
                << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "probe: threads at exit=1"), 1) << c.label << "\n" << r.out;
    }
}

// With app_close off a quit ends nothing, neither the one the frame loop takes
// nor the one it cannot take while an update handler is busy for longer than
// the wait for a quit.
TEST(ProcessStop, InterruptWithAppCloseOffEndsNothing) {
    WorkFolder folder;
    writeScriptTree(folder,
                    "oxy.log('looping')\n"
                    "local seen = nil\n"
                    "oxy.getAppEvents():addOnUpdate(function()\n"
                    "  local mark = io.open('interrupted')\n"
                    "  if not mark then return end\n"
                    "  mark:close()\n"
                    "  if not seen then\n"
                    "    seen = oxy.getTimeMS()\n"
                    "    local busy = os.clock()\n"
                    "    while os.clock() - busy < 2 do end\n"
                    "  elseif oxy.getTimeMS() - seen > 3000 then\n"
                    "    oxy.log('still running after the interrupt')\n"
                    "    oxy.Run('_exit')()\n"
                    "  end\n"
                    "end)",
                    "", "app_close = false\n");
    Child child(folder, {}, "quva_probe", {{"QUVA_PROBE", "threads"}});
    ASSERT_TRUE(child.waitForOutput("looping"));
    child.signal(SIGINT);
    folder.write("interrupted", "");
    const ProcessResult r = child.wait();
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "still running after the interrupt"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "stopped by the operator"), 0) << r.out;
    EXPECT_EQ(countLines(r.out, "probe: threads at exit=1"), 1) << r.out;
}

TEST(ProcessStop, TheEndDoesNotWaitForASerialWriteTheDeviceNeverTakes) {
    struct Case {
        const char* label;
        const char* afterTheWrite;
        bool terminate;
    };
    const std::vector<Case> cases = {
        {"the script's own end", "oxy.Run('_exit')()", false},
        {"the operator's stop", "", true},
    };
    for (const Case& c : cases) {
        devices::testing::PtyPair silent;  // never read: the device takes nothing once its buffers are full
        WorkFolder folder;
        writeScriptTree(folder, "port = oxy.Rs232()\n"
                                "local opened = port:open{port = '" + silent.slavePath() + "', baud = 115200}\n"
                                "while opened:busy() do end\n"
                                "writing = port:write(string.rep('x', 1 << 20))\n"
                                "oxy.log('writing')\n" + c.afterTheWrite);
        Child child(folder, {});
        ASSERT_TRUE(child.waitForOutput("writing")) << c.label;
        if (c.terminate)
            child.signal(SIGTERM);
        const ProcessResult r = child.wait(std::chrono::seconds(30));
        EXPECT_FALSE(r.timedOut) << c.label << "\n" << r.out;
        EXPECT_EQ(r.exitCode, 0) << c.label << "\n" << r.out << r.err;
    }
}

}  // namespace
