// Children are reaped when they end, polled or not, with their handle kept
// or dropped; and only the host's own watched children are ever reaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "child_test_support.h"
#include "engine/process/child_process.h"
#include "engine/process/child_reaper.h"
#include "engine/process/shell_command.h"

extern char** environ;

namespace {

using engine::process::ChildProcess;
using engine::process::ChildReaper;
using engine::process::shellCommand;
using process_test::pollUntil;

class ChildReaping : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pollUntil([] { return ChildReaper::instance().watchedCount() == 0; }))
            << "a child of an earlier case still runs";
    }
    static bool allReaped() { return ChildReaper::instance().watchedCount() == 0; }
    // True when the id is no child of this process any more (reaped by someone).
    static bool noLongerOurs(pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
    }
};

TEST_F(ChildReaping, ADroppedHandleLeavesTheChildRunningAndItIsReapedWhenItEnds) {
    const std::string folder = process_test::makeScratchFolder("fifo");
    const std::string fifo = folder + "/go";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t pid = -1;
    {
        ChildProcess child(shellCommand("read line < go; exit 4", folder));
        ASSERT_TRUE(child.started());
        pid = child.id();
    }
    EXPECT_TRUE(process_test::processAlive(pid)) << "dropping the handle does not stop the child";
    EXPECT_EQ(ChildReaper::instance().watchedCount(), 1u);

    // Lets the child go on: it waits for a writer on the FIFO.
    int writer = -1;
    ASSERT_TRUE(pollUntil([&] { return (writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    ASSERT_EQ(write(writer, "go\n", 3), 3);
    close(writer);

    EXPECT_TRUE(pollUntil(allReaped));
    EXPECT_TRUE(noLongerOurs(pid));
    EXPECT_FALSE(process_test::processAlive(pid));
    process_test::removeScratchFolder(folder);
}

TEST_F(ChildReaping, AChildThatIsNeverPolledLeavesNoZombieAndKeepsItsStatus) {
    ChildProcess child(shellCommand("exit 6", ""));
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(pollUntil(allReaped));
    EXPECT_TRUE(noLongerOurs(child.id()));
    EXPECT_EQ(child.exitStatus(), 6);
}

TEST_F(ChildReaping, AChildStartedElsewhereInTheHostIsLeftToItsOwnWaiter) {
    // As the desktop opener starts its program: a plain spawn, waited for by its starter.
    char shell[] = "/bin/sh", option[] = "-c", line[] = "exit 9";
    char* argv[] = {shell, option, line, nullptr};
    pid_t unrelated = -1;
    ASSERT_EQ(posix_spawn(&unrelated, shell, nullptr, nullptr, argv, environ), 0);
    {
        ChildProcess ours(shellCommand("exit 0", ""));
        ASSERT_TRUE(ours.started());
    }
    EXPECT_TRUE(pollUntil(allReaped));
    int status = 0;
    ASSERT_EQ(waitpid(unrelated, &status, 0), unrelated);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
}

}  // namespace
