// Children are reaped when they end, polled or not, with their handle kept
// or dropped; and only the host's own watched children are ever reaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "child_test_support.h"
#include "engine/process/child_process.h"
#include "engine/process/child_reaper.h"
#include "engine/process/child_record.h"
#include "engine/process/shell_command.h"

extern char** environ;

namespace {

using engine::process::ChildProcess;
using engine::process::ChildReaper;
using engine::process::ChildRecord;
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


// A watched child of the host that a caller spawned itself (as an update's
// new build is): its record, watched by the reaper.
std::shared_ptr<ChildRecord> watchedShell(const char* line, std::function<void(int)> notice) {
    char shell[] = "/bin/sh", option[] = "-c";
    char* argv[] = {shell, option, const_cast<char*>(line), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, shell, nullptr, nullptr, argv, environ) != 0)
        return nullptr;
    auto record = std::make_shared<ChildRecord>(pid, static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    record->setEndNotice(std::move(notice));
    return ChildReaper::instance().watch(record) ? record : nullptr;
}

// The reaper tells the end of a child at once, with its whole wait status
// (an exit code told from a signal of the same number), once.
TEST_F(ChildReaping, TheEndOfAWatchedChildIsToldOnceWithItsWaitStatus) {
    struct Case {
        const char* line;
        bool signalled;
        int number;
    };
    for (const Case& c : {Case{"exit 9", false, 9}, Case{"kill -9 $$", true, 9}}) {
        SCOPED_TRACE(c.line);
        std::atomic<int> told{0};
        std::atomic<int> status{0};
        const std::shared_ptr<ChildRecord> record = watchedShell(c.line, [&](int waitStatus) {
            status = waitStatus;
            ++told;
        });
        ASSERT_TRUE(record);
        EXPECT_TRUE(pollUntil([&] { return told.load() == 1; }));
        EXPECT_TRUE(pollUntil(allReaped));
        EXPECT_EQ(WIFSIGNALED(status.load()), c.signalled);
        EXPECT_EQ(c.signalled ? WTERMSIG(status.load()) : WEXITSTATUS(status.load()), c.number);
        EXPECT_EQ(record->waitStatus(), status.load());
        EXPECT_FALSE(record->handOff()) << "a child that ended is no longer handed off";
        EXPECT_EQ(told.load(), 1);
    }
}

// A record handed off reaps nothing and tells nothing: its child stays for
// whoever took it over, who reaps it through the pidfd; the reaper lets the
// record go as the child ends.
TEST_F(ChildReaping, AHandedOffChildIsLeftToWhoeverTookItOver) {
    std::atomic<int> told{0};
    const std::shared_ptr<ChildRecord> record = watchedShell("sleep 0.3; exit 4", [&](int) { ++told; });
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->handOff());
    EXPECT_TRUE(pollUntil(allReaped));
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PIDFD, static_cast<id_t>(record->pidfd()), &info, WEXITED), 0) << "reaped by another";
    EXPECT_EQ(info.si_code, CLD_EXITED);
    EXPECT_EQ(info.si_status, 4);
    EXPECT_EQ(told.load(), 0);
    EXPECT_FALSE(record->ended());
}

}  // namespace
