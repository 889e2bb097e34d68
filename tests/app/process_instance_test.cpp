// The single-instance lock: a second process of the same installation is
// refused while the first runs, and may start once the first has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

TEST(ProcessInstance, SecondInstanceIsRefusedWhileTheFirstRuns) {
    WorkFolder folder;
    // The first instance holds the lock until the test lets it go.
    writeScriptTree(folder,
                    "io.open('ready', 'w'):close()\n"
                    "local start = os.time()\n"
                    "while not io.open('go') and os.time() - start < 30 do oxy.sleep(20) end\n"
                    "oxy.Run('_exit')()");
    Child first(folder, {}, "quva", {}, "first");
    for (int i = 0; i < 1500 && !folder.exists("ready"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(folder.exists("ready")) << folder.read("first.out") << folder.read("first.err");

    Child second(folder, {}, "quva", {}, "second");
    const ProcessResult refused = second.wait();
    EXPECT_EQ(refused.exitCode, kExitMinusOne) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("The application is already running."), std::string::npos) << refused.err;
    EXPECT_EQ(countLines(refused.out, "GL Vendor"), 0) << "the refused process opened a window";

    folder.write("go", "");
    const ProcessResult ended = first.wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;

    folder.write("system/main.lua", "return function() oxy.Run('_exit')() end\n");
    Child third(folder, {}, "quva", {}, "third");
    const ProcessResult after = third.wait();
    EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
}

}  // namespace
