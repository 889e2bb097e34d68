// The operator's stop: SIGTERM ends the terminal in order (the release runs,
// exit code 0) also while a script never returns; a native call that never
// returns is ended without the release after a grace period; neither the
// stop nor a script's end waits for a serial device.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"
#include "tests/devices/pty_pair.h"

namespace {

using namespace process_test;

TEST(ProcessStop, TerminateEndsTheProcessInOrderEvenWhileAScriptLoops) {
    struct Case {
        const char* label;
        std::string mainBody;
        std::string configExtra;
    };
    const std::vector<Case> cases = {
        {"idle frames that ignore the window's quit", "oxy.log('looping')", "app_close = false\n"},
        {"endless loop", "oxy.log('looping')\nwhile true do end", ""},
        {"loop that catches every error",
         "oxy.log('looping')\nwhile true do pcall(function() while true do end end) end", ""},
        {"loop in a coroutine", "oxy.log('looping')\ncoroutine.wrap(function() while true do end end)()", ""},
        {"loop after the script's own hook is gone",
         "debug.sethook(function() end, '', 100)\ndebug.sethook()\noxy.log('looping')\nwhile true do end", ""},
        {"loop in a configuration script", "", "io.write('looping\\n') io.flush() while true do end\n"},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, c.mainBody, "", c.configExtra);
        Child child(folder, {}, "quva_probe", {{"QUVA_PROBE", "threads"}});
        ASSERT_TRUE(child.waitForOutput("looping")) << c.label;
        child.signal(SIGTERM);
        const ProcessResult r = child.wait();
        ASSERT_FALSE(r.timedOut) << c.label << "\n" << r.out;
        EXPECT_EQ(r.exitCode, 0) << c.label << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "stopped by the operator (SIGTERM)"), 1) << c.label << "\n" << r.out;
        // No restart of the world, and the release joined every thread.
        EXPECT_EQ(countLines(r.out, "rl error"), 0) << c.label << "\n" << r.out;
        EXPECT_EQ(countLines(r.out, "probe: threads at exit=1"), 1) << c.label << "\n" << r.out;
    }
}

TEST(ProcessStop, TerminateDuringANativeCallThatNeverReturnsEndsWithoutTheRelease) {
    WorkFolder folder;
    // A pattern whose backtracking outlasts any test: no Lua instruction runs
    // inside it, so only the grace period ends it.
    writeScriptTree(folder, "oxy.log('looping')\nstring.rep('a', 60):find(string.rep('a-', 25) .. 'b')");
    Child child(folder, {}, "quva_probe", {{"QUVA_PROBE", "threads"}});
    ASSERT_TRUE(child.waitForOutput("looping"));
    child.signal(SIGTERM);
    const ProcessResult r = child.wait();
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, kExitMinusOne) << r.out << r.err;
    EXPECT_NE(r.err.find("ended without the release"), std::string::npos) << r.err;
    EXPECT_EQ(countLines(r.out, "probe: threads at exit="), 0) << r.out;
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
