// Frame failures: a failing frame is logged, the script world is rebuilt and
// the process goes on; the third failure in quick succession ends it with -1.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

TEST(ProcessRestart, OneFailingFrameIsLoggedAndTheWorldIsRebuilt) {
    WorkFolder folder;
    // oxy.memory survives the restart, so the second world knows it is the second.
    writeScriptTree(folder,
                    "oxy.memory.runs = (oxy.memory.runs or 0) + 1\n"
                    "if oxy.memory.runs == 1 then error('broken on purpose') end\n"
                    "oxy.log('world ', oxy.memory.runs, ' running')\n"
                    "oxy.Run('_exit')()");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "error: rl error: "), 1) << r.out;
    bool logged = false;
    for (const std::string& line : lines(r.out))
        logged = logged || (line.find("error: rl error: ") != std::string::npos &&
                            line.find("broken on purpose") != std::string::npos);
    EXPECT_TRUE(logged) << r.out;
    EXPECT_EQ(countLines(r.out, "world 2 running"), 1) << r.out;
    EXPECT_EQ(r.err.find("broken on purpose"), std::string::npos) << r.err;
}

TEST(ProcessRestart, ThreeQuickFailuresEndTheProcessWithMinusOneAndTheTextOnStandardError) {
    WorkFolder folder;
    writeScriptTree(folder, "error('never works')");
    const ProcessResult r = run(folder, {});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, kExitMinusOne) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "error: rl error: "), 3) << r.out;
    EXPECT_NE(r.err.find("never works"), std::string::npos) << r.err;
}

TEST(ProcessRestart, MainScriptWithoutEntryFunctionIsAFrameFailure) {
    WorkFolder folder;
    writeScriptTree(folder, "");
    folder.write("system/main.lua", "return 42\n");
    const ProcessResult r = run(folder, {});
    EXPECT_EQ(r.exitCode, kExitMinusOne) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "error: rl error: "), 3) << r.out;
}

TEST(ProcessRestart, FailingInitScriptIsAFrameFailureToo) {
    WorkFolder folder;
    writeScriptTree(folder, "oxy.Run('_exit')()",
                    "oxy.memory.inits = (oxy.memory.inits or 0) + 1\n"
                    "if oxy.memory.inits < 3 then error('init not ready') end\n");
    const ProcessResult r = run(folder, {});
    // Two failures, then a world that starts: under the limit of three.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.out, "error: rl error: "), 2) << r.out;
}

}  // namespace
