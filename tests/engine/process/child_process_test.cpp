// Children run through the real /bin/sh: their exit statuses, interrupts of
// their whole group, their working folders and the descriptors they inherit.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "child_test_support.h"
#include "engine/process/child_process.h"
#include "engine/process/shell_command.h"

namespace {

using engine::process::ChildProcess;
using engine::process::shellCommand;
using process_test::awaitExit;
using process_test::pollUntil;
using process_test::readFile;

// Runs real shell commands as child processes and checks how they end, what they inherit and where
// they work. shellCommand turns a command and a folder into arguments, ChildProcess starts them in
// its constructor, and awaitExit waits for the status. Tests that signal a child first wait until
// the expected program is running, since a signal sent earlier could hit the shell instead.
// Background processes are found through pid files that the commands write into scratch folders.
struct ExitCase {
    const char* command;
    int status;
};

class ChildExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ChildExit, ReportsTheShellsStatusOnceEndedAndAgainWhenAskedAgain) {
    ChildProcess child(shellCommand(GetParam().command, ""));
    ASSERT_TRUE(child.started());
    EXPECT_GT(child.id(), 0);
    EXPECT_EQ(awaitExit(child), GetParam().status);
    // The system hands out an ended child's status once, so the second answer has to come from
    // what the object kept.
    EXPECT_EQ(child.exitStatus(), GetParam().status);
}

// An exit code and the number of a deadly signal come back as the same kind of value: exit 3 gives
// 3, and SIGTERM gives 15 on Linux. 127 is the shell's own code for a command it cannot find.
INSTANTIATE_TEST_SUITE_P(Statuses, ChildExit,
                         ::testing::Values(ExitCase{"exit 0", 0}, ExitCase{"exit 3", 3}, ExitCase{"exit 255", 255},
                                           ExitCase{"kill -TERM $$", SIGTERM}, ExitCase{"kill -KILL $$", SIGKILL},
                                           ExitCase{"no-such-command-anywhere-here", 127}));

TEST(ChildSignals, InterruptDuringSleepEndsTheShellAndWhatItStarted) {
    const std::string folder = process_test::makeScratchFolder("group");
    const std::string pidFile = folder + "/sleeper";
    // The inner shell becomes the sleep: its id is the grandchild's.
    ChildProcess child(shellCommand("sh -c 'echo $$ > sleeper; exec sleep 30'; exit 7", folder));
    ASSERT_TRUE(child.started());
    // The redirection creates the file before echo writes to it, so the newline, not the file's
    // existence, shows that the number is complete.
    ASSERT_TRUE(pollUntil([&] { return readFile(pidFile).find('\n') != std::string::npos; }));
    const pid_t sleeper = static_cast<pid_t>(std::atoi(readFile(pidFile).c_str()));
    // The id is written before the exec, so the test waits until the process really is the sleep.
    ASSERT_TRUE(process_test::awaitProgram(sleeper, "sleep"));
    EXPECT_EQ(child.exitStatus(), std::nullopt) << "still sleeping";
    EXPECT_EQ(getpgid(child.id()), child.id()) << "the child leads a group of its own";
    // In a shared group, the interrupt below would hit the test program as well.
    EXPECT_NE(getpgid(child.id()), getpgrp());

    EXPECT_TRUE(child.signalGroup(SIGINT));
    // A shell that survived the interrupt would go on to its exit 7, so the signal number shows
    // that it was ended too.
    EXPECT_EQ(awaitExit(child), SIGINT) << "ended by the interrupt, not by its own exit 7";
    EXPECT_TRUE(pollUntil([&] { return !process_test::processAlive(sleeper); })) << "the grandchild got it too";
    EXPECT_FALSE(child.signalGroup(SIGINT)) << "no signal once the end was reported";
    process_test::removeScratchFolder(folder);
}

TEST(ChildSignals, AHostThatIgnoresAndBlocksInterruptsDoesNotPassThatOn) {
    // Both an ignored signal and a blocked one pass through fork and exec. Either would leave the
    // sleep deaf to the interrupt unless the start resets them.
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &before);
    sigset_t interrupt, mask;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &mask);

    ChildProcess child(shellCommand("exec sleep 30", ""));
    // The constructor has already started the child, so the host's state can go back now, before
    // any assertion that could leave the test early.
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGINT, &before, nullptr);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(process_test::awaitProgram(child.id(), "sleep"));
    EXPECT_TRUE(child.signalGroup(SIGINT));
    EXPECT_EQ(awaitExit(child), SIGINT);
}

TEST(ChildSignals, NothingIsSentAfterTheEndWasReported) {
    ChildProcess child(shellCommand("exit 0", ""));
    ASSERT_EQ(awaitExit(child), 0);
    // Once the end is reported the id is free for the system to reuse, so a signal sent now could
    // reach an unrelated group.
    EXPECT_FALSE(child.signalGroup(SIGINT));
}

// Ending a group: the interrupt first, then SIGKILL to what is left of it,
// kept by the reaper without anyone polling the child.
TEST(ChildEnd, WhatOutlivesTheInterruptedShellInItsGroupIsKilledWhenTheShellEnds) {
    const std::string folder = process_test::makeScratchFolder("leftover");
    // A command started in the background ignores the interrupt, as the shell starts it.
    ChildProcess child(shellCommand("sleep 30 & echo $! > sleeper; wait", folder));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(pollUntil([&] { return readFile(folder + "/sleeper").find('\n') != std::string::npos; }));
    const pid_t sleeper = static_cast<pid_t>(std::atoi(readFile(folder + "/sleeper").c_str()));
    ASSERT_TRUE(process_test::awaitProgram(sleeper, "sleep"));

    // A grace far beyond the poll's limit: only the shell's end can end the sleep in time.
    EXPECT_TRUE(child.endGroup(SIGINT, std::chrono::minutes(10)));
    // The shell, sitting in its wait, dies of the interrupt. The sleep ignores it, so only the
    // SIGKILL that follows the shell's end can remove it from the group.
    EXPECT_EQ(awaitExit(child), SIGINT);
    EXPECT_TRUE(pollUntil([&] { return !process_test::processAlive(sleeper); })) << "left running in the group";
    EXPECT_FALSE(child.endGroup(SIGINT, std::chrono::seconds(1))) << "nothing is sent after the end";
    process_test::removeScratchFolder(folder);
}

TEST(ChildEnd, AGroupThatTheInterruptDoesNotEndIsKilledAfterTheGrace) {
    // An ignored signal stays ignored across exec, so the sleep survives the interrupt and only
    // the kill after 100 ms ends it.
    ChildProcess child(shellCommand("trap '' INT; exec sleep 30", ""));
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(process_test::awaitProgram(child.id(), "sleep"));
    EXPECT_TRUE(child.endGroup(SIGINT, std::chrono::milliseconds(100)));
    // Not polled meanwhile: the reaper keeps the deadline and reaps it.
    EXPECT_TRUE(pollUntil([&] { return !process_test::processAlive(child.id()); }));
    // The reaper has collected the child by now, yet its status is still there to be asked for:
    // SIGKILL, not SIGINT.
    EXPECT_EQ(awaitExit(child), SIGKILL);
}

TEST(ChildEnd, AnEndAskedForAtOnceAfterTheStartEndsEveryChild) {
    // However early the interrupt comes (while the shell starts its
    // command, where a shell's handler can take it and lose it at the exec),
    // every child ends: by the interrupt or by the kill after the grace.
    std::vector<std::unique_ptr<ChildProcess>> children;
    for (int i = 0; i < 40; ++i) {
        // Two shapes of command alternate. With a second part after the sleep, the shell has to
        // stay as its parent and could go on to exit 7, which the check below would catch.
        children.push_back(std::make_unique<ChildProcess>(shellCommand(i % 2 ? "sleep 30" : "sleep 30; exit 7", ".")));
        ASSERT_TRUE(children.back()->started());
        children.back()->endGroup(SIGINT, std::chrono::milliseconds(500));
    }
    for (auto& child : children) {
        // The waits run one after another, but each grace started with its own endGroup call, so
        // they overlap instead of adding up to 40 times 500 ms.
        const std::optional<int> status = awaitExit(*child);
        EXPECT_TRUE(status == SIGINT || status == SIGKILL) << (status ? *status : -1);
    }
}

class ChildFolders : public ::testing::TestWithParam<const char*> {};

TEST_P(ChildFolders, TheCommandRunsInTheFolderWhateverItsNameHolds) {
    const std::string folder = process_test::makeScratchFolder(GetParam());
    const std::filesystem::path above = std::filesystem::path(folder).parent_path();
    // The result goes to the parent folder by a relative path, so it lands there only if the shell
    // really entered the folder. The -P option prints the path without symbolic links, to match
    // canonical().
    ChildProcess child(shellCommand("pwd -P > ../where", folder));
    ASSERT_EQ(awaitExit(child), 0);
    EXPECT_EQ(readFile((above / "where").string()), std::filesystem::canonical(folder).string() + "\n");
    // A name that broke out of its quotes would run its command before the cd.
    EXPECT_FALSE(std::filesystem::exists("injected"));
    EXPECT_FALSE(std::filesystem::exists(above / "injected"));
    process_test::removeScratchFolder(folder);
}

// The names hold quotes, separators, substitutions, a backslash and a newline. Each must reach cd
// as one literal word; the touch commands inside some of them would leave a file behind if run.
INSTANTIATE_TEST_SUITE_P(Names, ChildFolders,
                         ::testing::Values("plain", "it's", "two ' quotes '' here", "'", "ends with '",
                                           "semi;colon $(touch injected) `touch injected`",
                                           "back\\slash' && touch injected && echo '", "new\nline"));

TEST(ChildFolders, EveryPartOfAListRunsInTheFolder) {
    const std::string folder = process_test::makeScratchFolder("list");
    // With a plain "cd folder && " in front, the & would put the cd and the first echo together in
    // a background subshell, and the remaining parts would run in the host's folder.
    ChildProcess child(shellCommand("echo a > one & echo b > two; wait; pwd -P > three", folder));
    ASSERT_EQ(awaitExit(child), 0);
    EXPECT_EQ(readFile(folder + "/one"), "a\n");
    EXPECT_EQ(readFile(folder + "/two"), "b\n");
    EXPECT_EQ(readFile(folder + "/three"), std::filesystem::canonical(folder).string() + "\n");
    EXPECT_FALSE(std::filesystem::exists("two")) << "a part ran in the host's folder";
    process_test::removeScratchFolder(folder);
}

TEST(ChildFolders, SystemTemporaryFolder) {
    const std::string out = process_test::makeScratchFolder("out") + "/where";
    // The output path is absolute, so the file stays out of /tmp itself. Plain pwd keeps the path
    // as it was entered, even where /tmp is a symbolic link.
    ChildProcess child(shellCommand("pwd > '" + out + "'", "/tmp"));
    ASSERT_EQ(awaitExit(child), 0);
    EXPECT_EQ(readFile(out), "/tmp\n");
    process_test::removeScratchFolder(std::filesystem::path(out).parent_path().string());
}

TEST(ChildFolders, AFolderThatCannotBeEnteredRunsNothing) {
    const std::string folder = process_test::makeScratchFolder("here");
    // The separators matter: a failed cd must stop the parts after ; and & as well, not just the
    // first touch. Otherwise they would create the file in the host's folder.
    ChildProcess child(shellCommand("touch ran; touch ran & touch ran", folder + "/missing"));
    const std::optional<int> status = awaitExit(child);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing/ran"));
    EXPECT_FALSE(std::filesystem::exists("ran"));
    process_test::removeScratchFolder(folder);
}

// Lists the open descriptors from the process's folder in /proc. The set is empty if that folder
// cannot be opened, for instance once the process is gone, so callers must not read empty as
// "nothing inherited".
std::set<int> descriptorsOf(pid_t pid) {
    std::set<int> found;
    if (DIR* folder = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (const dirent* entry = readdir(folder)) {
            // Skips "." and "..", which atoi would turn into a false descriptor 0.
            if (entry->d_name[0] != '.')
                found.insert(std::atoi(entry->d_name));
        }
        closedir(folder);
    }
    return found;
}

TEST(ChildDescriptors, OnlyTheStandardThreeReachTheChild) {
    // Inheritable on purpose, as a library of the host might leave them.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int file = open("/proc/self/stat", O_RDONLY);
    ASSERT_GE(file, 0);
    // F_DUPFD takes the lowest free number from 900 up and leaves the copy inheritable. It catches
    // a cleanup that stops at some small number.
    const int high = fcntl(file, F_DUPFD, 900);
    ASSERT_GE(high, 900);

    ChildProcess child(shellCommand("exec sleep 30", ""));
    ASSERT_TRUE(child.started());
    // The program may open files of its own for a moment as it starts (its
    // locale); what the host leaked would stay.
    std::set<int> inherited;
    const bool onlyStandard = pollUntil([&] {
        inherited = descriptorsOf(child.id());
        // The set is ordered, so its last element is the highest descriptor. An empty set counts
        // as not yet known, and the poll goes on.
        return !inherited.empty() && *inherited.rbegin() <= 2;
    });
    EXPECT_TRUE(onlyStandard) << "highest descriptor in the child: " << (inherited.empty() ? -1 : *inherited.rbegin());
    for (int fd : {pipeEnds[0], pipeEnds[1], file, high})
        EXPECT_EQ(inherited.count(fd), 0u) << fd;

    child.signalGroup(SIGINT);
    EXPECT_EQ(awaitExit(child), SIGINT);
    for (int fd : {pipeEnds[0], pipeEnds[1], file, high})
        close(fd);
}

TEST(ChildOutput, GoesToTheHostsOwnStandardOutput) {
    // The capture redirects the process's standard output descriptor itself, so a child started
    // afterwards inherits it. The child must have ended before the text is fetched, or its line
    // could be missing.
    testing::internal::CaptureStdout();
    ChildProcess child(shellCommand("echo from-the-child", ""));
    const std::optional<int> status = awaitExit(child);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("from-the-child\n"), std::string::npos) << output;
}

TEST(ChildStart, AProgramThatCannotRunNeverStarts) {
    testing::internal::CaptureStdout();
    // Both are constructed inside the capture because the failure is logged during construction.
    ChildProcess missing({"/no/such/program"});
    ChildProcess nothing({});
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("can't start /no/such/program"), std::string::npos) << log;
    EXPECT_FALSE(missing.started());
    // The reason for the failed start comes back as an errno value: ENOENT for a path that does
    // not exist, EINVAL for an empty argument list. Such an object has no process, so its id is
    // -1, its status stays empty and signals are refused.
    EXPECT_EQ(missing.startError(), ENOENT);
    EXPECT_EQ(missing.id(), -1);
    EXPECT_EQ(missing.exitStatus(), std::nullopt);
    EXPECT_FALSE(missing.signalGroup(SIGINT));
    EXPECT_FALSE(nothing.started());
    EXPECT_EQ(nothing.startError(), EINVAL);
}

}  // namespace
