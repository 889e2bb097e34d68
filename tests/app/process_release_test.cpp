// The release: every worker thread the process started (the HTTP worker,
// the loader's threads, the audio thread, the random generator's cycler) is
// stopped and joined, after a plain end and after restarts alike.
#include <gtest/gtest.h>

#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

TEST(ProcessRelease, OnlyTheMainThreadIsLeftAtExit) {
    struct Case {
        const char* name;
        std::string mainBody;
    };
    const std::vector<Case> cases = {
        {"plain end", "oxy.Run('_exit')()"},
        {"after a restart",
         "oxy.memory.n = (oxy.memory.n or 0) + 1\n"
         "if oxy.memory.n == 1 then error('once') end\n"
         "oxy.Run('_exit')()"},
        {"after a configuration switch",
         "if not oxy.memory.switched then oxy.memory.switched = true oxy.Run('config')() else oxy.Run('_exit')() end"},
    };
    for (const Case& c : cases) {
        WorkFolder folder;
        writeScriptTree(folder, c.mainBody);
        const ProcessResult r = run(folder, {}, std::chrono::seconds(60), "quva_probe", {{"QUVA_PROBE", "threads"}});
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << r.out << r.err;
        EXPECT_EQ(countLines(r.out, "probe: threads at exit=1"), 1) << c.name << "\n" << r.out;
    }
}

}  // namespace
