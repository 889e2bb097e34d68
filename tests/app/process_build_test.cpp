// Build mode: the host runs the scripts for a fixed number of frames after
// the main script started, then runs the build step and (unless told to run
// on) ends with 1; any other end of a build run is -1.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

// Counts frames in the script and ends the process after `frames` of them.
std::string exitAfter(int frames) {
    return "local n = 0\n"
           "oxy.getAppEvents():addOnUpdate(function()\n"
           "  n = n + 1\n"
           "  if n == " + std::to_string(frames) + " then oxy.log('frames=', n) oxy.Run('_exit')() end\n"
           "end)";
}

TEST(ProcessBuild, HostBuildEndsWithOneAfterItsFrames) {
    WorkFolder folder;
    // Left alone the script would end the process later with 0.
    writeScriptTree(folder, exitAfter(400));
    const ProcessResult r = run(folder, {"build='host'"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "frames="), 0) << r.out;
}

TEST(ProcessBuild, BuildThatRunsOnEndsWithMinusOne) {
    WorkFolder folder;
    writeScriptTree(folder, exitAfter(200));
    const ProcessResult r = run(folder, {"build='html'", "run_after_build=true"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, kExitMinusOne) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "frames=200"), 1) << r.out;
}

TEST(ProcessBuild, DebugBuildIsNoBuildMode) {
    WorkFolder folder;
    writeScriptTree(folder, exitAfter(150));
    const ProcessResult r = run(folder, {"build='debug'"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "frames=150"), 1) << r.out;
}

TEST(ProcessBuild, ServerFileIsCheckedBeforeTheRun) {
    WorkFolder folder;
    writeScriptTree(folder, exitAfter(5), "", "mainServer = 'srv'\n");
    const ProcessResult missing = run(folder, {"build='host'"});
    EXPECT_EQ(missing.exitCode, kExitMinusOne) << missing.out << missing.err;
    EXPECT_NE(missing.err.find("server file '/game/srv.lua' not exist"), std::string::npos) << missing.err;

    folder.write("game/srv.lua", "-- the server side\n");
    const ProcessResult found = run(folder, {"build='host'"});
    EXPECT_NE(found.err.find("found server file '/game/srv'"), std::string::npos) << found.err;
    // The script ends the run before the build step: not built.
    EXPECT_EQ(found.exitCode, kExitMinusOne) << found.out << found.err;
    EXPECT_EQ(countLines(found.out, "frames=5"), 1) << found.out;
}

}  // namespace
