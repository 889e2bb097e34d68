// The host's keys, through SDL key events pushed into the running program
// as the keyboard would deliver them: Left-Alt+Enter toggles full screen
// (Num Lock ignored, any other modifier set refused) and Left-Ctrl+F12 quits.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

ProcessResult runKeys(const std::vector<std::string>& args) {
    WorkFolder folder;
    writeScriptTree(folder, "oxy.log('running')");
    return run(folder, args, std::chrono::seconds(60), "quva_probe", {{"QUVA_PROBE", "keys"}});
}

TEST(ProcessKeys, LeftAltEnterTogglesAndLeftCtrlF12Quits) {
    const ProcessResult r = runKeys({});
    ASSERT_FALSE(r.timedOut);
    // Ended by the quit key, not by the probe's own stop (exit 3).
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<std::string> expected = {
        "probe: right-alt+enter fullscreen=0",
        "probe: left-alt+shift+enter fullscreen=0",
        "probe: left-alt+enter with num lock fullscreen=1",
        "probe: left-alt+enter fullscreen=0",
        "probe: right-ctrl+f12 fullscreen=0",
    };
    for (const std::string& line : expected)
        EXPECT_EQ(countLines(r.out, line), 1) << line << "\n" << r.out;
    EXPECT_EQ(countLines(r.out, "probe: still running"), 0) << r.out;
}

TEST(ProcessKeys, FullScreenKeyDoesNothingInABorderlessWindow) {
    const ProcessResult r = runKeys({"borderLess=true"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "probe: left-alt+enter with num lock fullscreen=0"), 1) << r.out;
    EXPECT_EQ(countLines(r.out, "probe: left-alt+enter fullscreen=0"), 1) << r.out;
}

TEST(ProcessKeys, QuitKeyIsIgnoredWithAppCloseOff) {
    const ProcessResult r = runKeys({"app_close=false"});
    // The probe stops the process itself when the quit key did not.
    EXPECT_EQ(r.exitCode, 3) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "probe: still running"), 1) << r.out;
}

}  // namespace
