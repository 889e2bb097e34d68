// One follower for the whole run: the process that follows its update's
// new build takes each newer build that a build between starts, once that
// one hands over or ends, and ends with the end of the build that has the
// terminal. The builds between are shell scripts that speak the channel as
// a build does. Each case runs in a child process of its own: the run's
// follower is the process's one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "engine/process/run_follower.h"
#include "engine/process/update_hand_over.h"
#include "tests/support/child_process.h"

namespace {

using namespace engine::process;

struct Case {
    const char* what;
    // The build between's script, which may start a newer build and tell
    // the follower through descriptor 5.
    const char* between;
    int endsWith;           // the exit code the follower ends with
    const char* following;  // what it said of its switch, "" for none
    const char* endedBetween;
};

TEST(RunFollower, TheRunsFollowerTakesTheNewerBuildOfABuildBetween) {
    char pattern[] = "/tmp/run-follower-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string ack = std::string(pattern) + "/ack";
    const Case cases[] = {
        {"handed over: followed at once, the build between and what it left behind reaped",
         "sh -c 'sleep 0.1' &\nsh -c 'sleep 1.5; exit 7' & C=$!\nprintf 'started %s 142' $C >&5\n"
         "printf 'handed-over %s' $C >&5\n"
         "dd bs=64 count=1 <&5 > ACK 2>/dev/null\nexit 3\n",
         7, "142 after 141 handed over", "141 ended 3"},
        {"ended without handing over while its newer build runs: that one is followed",
         "sh -c 'sleep 0.5; exit 7' & C=$!\nprintf 'started %s 142' $C >&5\nexit 4\n", 7, "142 after 141 ended 4",
         ""},
        {"its newer build died first: the build between's end is the run's",
         "sh -c 'exit 7' & C=$!\nprintf 'started %s 142' $C >&5\nwait $C\nexit 4\n", 4, "", ""},
        {"started none: its own end", "exit 5\n", 5, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(ack.c_str());
        // As a build does: its run begins at the hand-over.
        std::string script = std::string("cat <&3 >/dev/null\n") + c.between;
        for (size_t at = script.find("ACK"); at != std::string::npos; at = script.find("ACK"))
            script.replace(at, 3, ack);
        const test_support::ChildEnd end = test_support::inChildProcess([&](std::string& said) {
            const int program = open("/bin/sh", O_RDONLY | O_CLOEXEC);
            std::string why;
            std::unique_ptr<NewBuild> build = NewBuild::start(program, {"sh", "-c", script}, "", true, 141, nullptr, &why);
            close(program);
            if (!build || !build->handOver()) {
                said = "not started: " + why;
                return 100;
            }
            std::string following;
            std::string between;
            RunNotices notices;
            notices.following = [&](const RunBuild& now, const RunBuild& before, bool beforeEnded, int status) {
                following = std::to_string(now.build) + " after " + std::to_string(before.build) +
                            (beforeEnded ? " ended " + std::to_string(exitCodeOf(status)) : " handed over");
            };
            notices.endedBetween = [&](const RunBuild& one, int status) {
                between = std::to_string(one.build) + " ended " + std::to_string(exitCodeOf(status));
            };
            const std::optional<int> status = followRun(*build, 141, notices);
            said = following + "|" + between;
            if (!status)
                return 101;
            // Nothing of the run is left to reap: not the newer build, nor
            // what the build between left running as it ended.
            if (waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD)
                said += "|a child is left";
            return exitCodeOf(*status);
        });
        EXPECT_EQ(end.exitCode, c.endsWith) << end.said;
        EXPECT_EQ(end.said, std::string(c.following) + "|" + c.endedBetween);
        if (std::string(c.between).find("ACK") != std::string::npos) {
            char text[64] = {};
            const int fd = open(ack.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0) << "the build between was not answered";
            ASSERT_GT(read(fd, text, sizeof text - 1), 0);
            close(fd);
            EXPECT_EQ(std::string(text).rfind("followed ", 0), 0u) << text;
        }
    }
    unlink(ack.c_str());
    rmdir(pattern);
}

}  // namespace
