// An update's hand-over past its first step: a followed new build's own
// update is followed too, so that a chain of builds stays the one process
// its starter started, its stop and its crash passed through end to end; a
// new build holds the descriptors a fresh start holds; a followed build
// whose follower is gone before it looked does not start; and a new build
// that dies while it waits is reaped and said by the build that waits for it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <algorithm>
#include <set>
#include <sstream>
#include <vector>
#include <string>
#include <thread>

#include "tests/app/process_runner.h"
#include "tests/app/staged_update.h"

namespace {

using namespace process_test;

const char* const kGame = "oxy.log('the game runs')\nwhile true do oxy.sleep(20) end";

// What the process holds open, as the names of its descriptors' targets
// (sockets and pipes by kind: their numbers differ from run to run).
std::multiset<std::string> descriptorsOf(pid_t pid) {
    std::multiset<std::string> held;
    std::error_code gone;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", gone)) {
        std::string target = fs::read_symlink(entry.path(), gone).string();
        if (const size_t bracket = target.find(":["); bracket != std::string::npos)
            target = target.substr(0, bracket);
        held.insert(target);
    }
    return held;
}

std::string shown(const std::multiset<std::string>& held) {
    std::string text;
    for (const std::string& one : held)
        text += one + "\n";
    return text;
}

// Builds 1 → 2 → 3 (138, 139, 140): build 1 (`waitUpdate`) starts build 2
// at its start, build 2 (started with "." only, as the updater starts a
// followed build) starts build 3, whose game runs. Only builds 1 and 2 are given the key.
std::unique_ptr<Child> startChain(const WorkFolder& folder, const update_test::UpdateKeys& keys,
                                  const fs::path& program) {
    writeScriptTree(folder, kGame);
    const std::string key = "update_public_key='" + keys.publicDerFile().string() + "'";
    // The wrapper's shell takes the double quotes, the Lua text keeps the single ones.
    stageChainStep(folder, keys, program, 1, 2, "\"" + key + "\"");
    stageChainStep(folder, keys, program, 2, 3, "");
    auto first = std::make_unique<Child>(folder, std::vector<std::string>{"waitUpdate=true", key}, program.string());
    EXPECT_TRUE(first->waitForOutput("the game runs")) << folder.read("run.out") << folder.read("run.err");
    return first;
}

TEST(ProcessUpdateChain, AChainOfThreeBuildsIsFollowedFromItsFirstBuildToItsLast) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    struct Case {
        const char* what;
        bool crash;   // SIGKILL to build 3, else SIGTERM to build 1
        int endsWith;
    };
    for (const Case& c : {Case{"the stop passes through", false, 0}, Case{"the crash passes back", true, 137}}) {
        SCOPED_TRACE(c.what);
        WorkFolder folder;
        const std::unique_ptr<Child> first = startChain(folder, keys, installProgram(folder, "terminal"));
        const pid_t second = pidIn(folder, "build2.pid");
        const pid_t third = pidIn(folder, "build3.pid");
        ASSERT_GT(second, 0);
        ASSERT_GT(third, 0);
        const std::string out = folder.read("run.out");
        // Build 1 follows the whole run; build 2 ends once build 3 has the terminal.
        EXPECT_EQ(countLines(out, "runs in place of this one, which ends when it ends, with its exit code"), 1) << out;
        EXPECT_EQ(countLines(out, "runs in place of this one, which ends once it has handed the terminal over: the "
                                  "run's follower (pid " + std::to_string(first->pid()) + ") follows it"),
                  1)
            << out;
        EXPECT_EQ(countLines(out, "the game runs"), 1) << out;
        if (c.crash)
            ASSERT_EQ(kill(third, SIGKILL), 0);
        else
            first->signal(SIGTERM);
        const ProcessResult ended = first->wait();
        EXPECT_EQ(ended.exitCode, c.endsWith) << ended.out << ended.err;
        if (!c.crash) {
            // Straight to the build that has the terminal: none is between.
            EXPECT_EQ(countLines(ended.out, "update: SIGTERM passed on to "), 1) << ended.out;
            EXPECT_EQ(countLines(ended.out, "update: SIGTERM passed on to build 140 (pid " + std::to_string(third) + ")"),
                      1)
                << ended.out;
            EXPECT_EQ(countLines(ended.out, "stopped by the operator (SIGTERM): ending in order"), 1) << ended.out;
        } else {
            EXPECT_EQ(countLines(ended.out, "was ended by signal 9 (SIGKILL); this process ends with exit code 137"), 1)
                << ended.out;
        }
        // The build between ended in order once build 3 had the terminal, reaped by build 1.
        EXPECT_EQ(countLines(ended.out, "update: build 139 (pid " + std::to_string(second) +
                                            "), which handed the terminal over, ended with exit code 0"),
                  1)
            << ended.out;
        // No build of the chain is left, not even as a zombie.
        EXPECT_TRUE(waitUntil([&] { return processGone(second) && processGone(third); })) << ended.out;
    }
}

// The processes of the run: `first` and every process below it.
std::vector<pid_t> processesBelow(pid_t first) {
    std::vector<pid_t> found;
    std::error_code gone;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", gone)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        for (pid_t pid = static_cast<pid_t>(std::stol(name)); pid > 1; pid = parentOf(pid)) {
            if (pid == first) {
                found.push_back(static_cast<pid_t>(std::stol(name)));
                break;
            }
        }
    }
    return found;
}

// What a process holds of files deleted since: its program, its
// descriptors and its mappings that read " (deleted)".
std::vector<std::string> deletedHeldBy(pid_t pid) {
    std::vector<std::string> held;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code gone;
    const auto deleted = [](const std::string& path) { return path.ends_with(" (deleted)"); };
    if (const std::string exe = fs::read_symlink(proc + "/exe", gone).string(); deleted(exe))
        held.push_back("program " + exe);
    for (const fs::directory_entry& entry : fs::directory_iterator(proc + "/fd", gone))
        if (const std::string target = fs::read_symlink(entry.path(), gone).string(); deleted(target))
            held.push_back("descriptor " + target);
    std::istringstream maps(readText(proc + "/maps"));
    for (std::string line; std::getline(maps, line);)
        if (deleted(line) && line.find("/build") != std::string::npos)
            held.push_back("mapping " + line);
    return held;
}

// A long run: one update after another, each build a program of its own
// that a newer one replaces (deleted from the disk once the chain has
// passed it). However many follow, the run is two processes, the one its
// supervisor started and the build that has the terminal, and holds no
// replaced program. Twelve updates: each costs about half a second of
// starts (twenty took 8 to 10 s), and a process or a program kept per
// update shows from the second on.
TEST(ProcessUpdateChain, ALongChainIsTwoProcessesHoldingNoReplacedProgram) {
    constexpr int kUpdates = 12;
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder folder;
    writeScriptTree(folder, kGame);
    const std::string key = "update_public_key='" + keys.publicDerFile().string() + "'";
    std::vector<fs::path> programs;
    for (int next = 2; next <= kUpdates + 1; ++next) {
        programs.push_back(installProgram(folder, "build" + std::to_string(next)));
        stageChainStep(folder, keys, programs.back(), next - 1, next, next <= kUpdates ? "\"" + key + "\"" : "");
    }
    Child first(folder, {"waitUpdate=true", key}, installProgram(folder, "terminal").string());
    ASSERT_TRUE(first.waitForOutput("the game runs")) << folder.read("run.out") << folder.read("run.err");
    const pid_t last = pidIn(folder, "build" + std::to_string(kUpdates + 1) + ".pid");
    ASSERT_GT(last, 0);
    // Every build between has ended and been reaped by the first.
    EXPECT_TRUE(waitUntil([&] {
        return countLines(folder.read("run.out"), "which handed the terminal over, ended with exit code 0") ==
               kUpdates - 1;
    })) << folder.read("run.out");
    for (size_t replaced = 0; replaced + 1 < programs.size(); ++replaced)
        fs::remove(programs[replaced]);
    std::vector<pid_t> run = processesBelow(first.pid());
    std::sort(run.begin(), run.end());
    std::vector<pid_t> expected{first.pid(), last};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(run, expected) << folder.read("run.out");
    for (const pid_t pid : run)
        EXPECT_EQ(deletedHeldBy(pid), std::vector<std::string>{}) << pid;
    EXPECT_EQ(parentOf(last), first.pid());
    first.signal(SIGTERM);
    const ProcessResult ended = first.wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
    EXPECT_EQ(countLines(ended.out, "update: SIGTERM passed on to build " + std::to_string(138 + kUpdates) + " (pid " +
                                        std::to_string(last) + ")"),
              1)
        << ended.out;
    EXPECT_TRUE(waitUntil([&] { return processGone(last); }));
}

// Each hand-over gives the new build the pipe and its program by name and
// nothing else: the last build of a chain holds what a fresh start of the
// same terminal holds, and the one channel to the run's follower.
TEST(ProcessUpdateChain, ANewBuildHoldsTheDescriptorsAFreshStartHolds) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder folder;
    const fs::path program = installProgram(folder, "terminal");
    std::multiset<std::string> fresh;
    {
        writeScriptTree(folder, kGame);
        Child start(folder, {".", "ver_type=3"}, program.string());
        ASSERT_TRUE(start.waitForOutput("the game runs")) << folder.read("run.out");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        fresh = descriptorsOf(start.pid());
        start.signal(SIGTERM);
        EXPECT_EQ(start.wait().exitCode, 0);
    }
    const std::unique_ptr<Child> first = startChain(folder, keys, program);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::multiset<std::string> last = descriptorsOf(pidIn(folder, "build3.pid"));
    fresh.insert("socket");
    EXPECT_EQ(shown(last), shown(fresh));
    first->signal(SIGTERM);
    EXPECT_EQ(first->wait().exitCode, 0);
}

// Started by supervisord or systemd, as each tells its programs, the
// terminal follows its update without `waitUpdate`: the stop reaches the
// new build and the supervised process ends with its end.
TEST(ProcessUpdateChain, UnderASupervisorAnUpdateIsFollowedWithoutWaitUpdate) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    for (const auto& [name, value] : {std::pair{"SUPERVISOR_ENABLED", "1"}, std::pair{"INVOCATION_ID", "9f1c"}}) {
        SCOPED_TRACE(name);
        WorkFolder folder;
        writeScriptTree(folder, kGame);
        const fs::path program = installProgram(folder, "terminal");
        stageChainStep(folder, keys, program, 1, 2, "");
        Child first(folder, {"update_public_key='" + keys.publicDerFile().string() + "'"}, program.string(),
                    {{name, value}});
        ASSERT_TRUE(first.waitForOutput("the game runs")) << folder.read("run.out");
        first.signal(SIGTERM);
        const ProcessResult ended = first.wait();
        EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
        EXPECT_EQ(countLines(ended.out, "update: SIGTERM passed on to build 139 (pid " +
                                            std::to_string(pidIn(folder, "build2.pid")) + ")"),
                  1)
            << ended.out;
    }
}

// A new build started as build 139 finds that same build staged (its
// program was made with an older number): it runs, and starts it no
// second time, so no chain of copies of itself grows at its start.
TEST(ProcessUpdateChain, ANewBuildNeverStartsItsOwnBuildAgain) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder folder;
    writeScriptTree(folder, kGame);
    const fs::path program = installProgram(folder, "terminal");
    const std::string key = "update_public_key='" + keys.publicDerFile().string() + "'";
    const std::string script = "#!/bin/sh\nexec " + program.string() + " . \"" + key + "\"\n";
    stageBuild(folder, keys, script, script);
    Child first(folder, {"waitUpdate=true", key}, program.string());
    ASSERT_TRUE(first.waitForOutput("the game runs")) << folder.read("run.out");
    first.signal(SIGTERM);
    const ProcessResult ended = first.wait();
    EXPECT_EQ(ended.exitCode, 0) << ended.out << ended.err;
    EXPECT_EQ(countLines(ended.out, "update: build 139 started from "), 1) << ended.out;
}

// A followed build whose follower was killed before the new build looked:
// it does not start, and says so; no build is left running.
TEST(ProcessUpdateChain, AFollowedBuildWhoseFollowerIsGoneDoesNotStart) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    WorkFolder folder;
    writeScriptTree(folder, kGame);
    const fs::path program = installProgram(folder, "terminal");
    const std::string script = "#!/bin/sh\necho $$ > new.pid.part && mv new.pid.part new.pid\nkill -9 $PPID\n"
                               "sleep 1\nexec " + program.string() + " . ver_type=2\n";
    stageBuild(folder, keys, script, script);
    Child first(folder, {"waitUpdate=true", "update_public_key='" + keys.publicDerFile().string() + "'"},
                program.string());
    EXPECT_EQ(first.wait().signal, SIGKILL);
    ASSERT_TRUE(waitForFile(folder.path() / "new.pid"));
    const pid_t started = pidIn(folder, "new.pid");
    EXPECT_TRUE(waitUntil([&] { return processGone(started); })) << folder.read("run.out");
    const std::string out = folder.read("run.out");
    EXPECT_EQ(countLines(out, ") and was to follow it is gone: this build does not start"), 1) << out;
    EXPECT_EQ(countLines(out, "the game runs"), 0) << out;
}

// A new build started by a script dies while it waits for the old build
// to let go: the old build reaps it and says how it ended and what it does
// next, and keeps the terminal, with or without following it. Its end is
// its own, but never 0, which a supervisor leaves stopped: the game's end
// made for the hand-over (oxy.Run("_exit")()) ends with 255, which it
// starts again.
TEST(ProcessUpdateChain, TheDeathOfAWaitingNewBuildIsSaidByTheBuildThatWaitsForIt) {
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    struct Case {
        bool waitUpdate;
        const char* end;  // how the old build's game ends
        int exitCode;
    };
    for (const Case& c : {Case{false, "os.exit(5)", 5}, Case{true, "os.exit(5)", 5}, Case{true, "oxy.Run('_exit')()", 255}}) {
        const bool waitUpdate = c.waitUpdate;
        SCOPED_TRACE(std::string(waitUpdate ? "waitUpdate, " : "no waitUpdate, ") + c.end);
        WorkFolder folder;
        const fs::path program = installProgram(folder, "terminal");
        writeScriptTree(folder,
                        "oxy.log('the old build runs')\n"
                        "while not io.open('staged') do oxy.sleep(20) end\n"
                        "oxy.log('update started: ', tostring(oxy.appTryStartUpdate()))\n"
                        "while not io.open('end') do oxy.sleep(20) end\n"
                        "oxy.log('the old build still runs')\n" +
                            std::string(c.end));
        const std::string script = "#!/bin/sh\necho $$ > new.pid.part && mv new.pid.part new.pid\nexec " +
                                   program.string() + " . ver_type=2\n";
        Child old(folder, {std::string("waitUpdate=") + (waitUpdate ? "true" : "false"),
                           "update_public_key='" + keys.publicDerFile().string() + "'"},
                  program.string());
        // Staged once the old build runs, as its updater stages one.
        ASSERT_TRUE(old.waitForOutput("the old build runs")) << folder.read("run.out");
        stageBuild(folder, keys, script, script);
        folder.write("staged", "");
        ASSERT_TRUE(old.waitForOutput("update started: true")) << folder.read("run.out");
        ASSERT_TRUE(waitForFile(folder.path() / "new.pid"));
        const pid_t started = pidIn(folder, "new.pid");
        ASSERT_TRUE(old.waitForOutput("update: waiting for the build that started this one")) << folder.read("run.out");
        ASSERT_EQ(kill(started, SIGKILL), 0);
        const std::string line = "update: build 139 (pid " + std::to_string(started) +
                                 "), which waited for this process to let go of the terminal, was ended by signal 9 "
                                 "(SIGKILL); this process keeps the terminal and ends with its own exit code (255 in "
                                 "place of 0)";
        EXPECT_TRUE(old.waitForOutput(line)) << folder.read("run.out");
        // Reaped at once: not even a zombie is left.
        EXPECT_TRUE(waitUntil([&] { return processGone(started); }));
        folder.write("end", "");
        const ProcessResult ended = old.wait();
        EXPECT_EQ(ended.exitCode, c.exitCode) << ended.out << ended.err;
        EXPECT_EQ(countLines(ended.out, "the old build still runs"), 1) << ended.out;
        EXPECT_EQ(countLines(ended.out, "has let go of the terminal for build 139"), 0) << ended.out;
    }
}

}  // namespace
