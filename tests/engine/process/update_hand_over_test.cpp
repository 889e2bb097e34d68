// The hand-over pipe between an update's two builds: the new build's wait
// ends at the old build's hand-over and not before, a stop ends it too, and
// a variable that names no such pipe is no hand-over to wait for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "engine/process/update_hand_over.h"
#include "tests/support/child_process.h"

namespace {

using namespace engine::process;

// The new build's side of `pipe`, as its environment gives it: a copy of
// the read end, as the new build inherits one.
HandOverFrom taken(const HandOverPipe& pipe) {
    const int copy = dup(pipe.readEnd());
    setenv(kUpdateHandOverVariable, (std::to_string(getpid()) + ":" + std::to_string(copy)).c_str(), 1);
    std::string why;
    std::optional<HandOverFrom> from = takeHandOverFromEnvironment(&why);
    EXPECT_TRUE(from) << why;
    EXPECT_EQ(getenv(kUpdateHandOverVariable), nullptr) << "left for the processes the new build starts";
    return from.value_or(HandOverFrom{});
}

TEST(UpdateHandOver, TheWaitEndsAtTheHandOverAndAStopEndsItBefore) {
    HandOverPipe pipe;
    ASSERT_TRUE(pipe.open(nullptr));
    HandOverFrom from = taken(pipe);
    EXPECT_EQ(from.pid, getpid());
    ASSERT_GE(from.fd, 0);
    EXPECT_EQ(fcntl(from.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "inherited by the new build's own children";
    // Still held: only a stop ends the wait, and then as no hand-over.
    int looks = 0;
    EXPECT_FALSE(waitForHandOver(from, [&] { return ++looks > 3; }));
    EXPECT_EQ(from.fd, -1);

    HandOverFrom again = taken(pipe);
    pipe.handOver();
    EXPECT_TRUE(waitForHandOver(again, [] { return false; }));
}

// The new build closes its program's descriptor, which was only for the
// interpreter of a script, and keeps the build number it was started as.
TEST(UpdateHandOver, TheNewBuildClosesItsProgramAndKnowsItsBuild) {
    HandOverPipe pipe;
    ASSERT_TRUE(pipe.open(nullptr));
    const int program = open("/proc/self/exe", O_RDONLY);
    ASSERT_GE(program, 0);
    const std::string value = std::to_string(getpid()) + ":" + std::to_string(dup(pipe.readEnd())) +
                              ":program=" + std::to_string(program) + ":build=141";
    setenv(kUpdateHandOverVariable, value.c_str(), 1);
    std::optional<HandOverFrom> from = takeHandOverFromEnvironment(nullptr);
    ASSERT_TRUE(from);
    EXPECT_EQ(fcntl(program, F_GETFD), -1) << "the program's descriptor is still open";
    EXPECT_EQ(buildStartedAs(), 141);
    pipe.handOver();
    EXPECT_TRUE(waitForHandOver(*from, nullptr));
}

TEST(UpdateHandOver, AVariableThatNamesNoPipeIsNoHandOverToWaitFor) {
    const int file = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(file, 0);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const std::string pipeRead = std::to_string(ends[0]);
    struct Case {
        std::string value;
        bool found;     // a start by an update at all
        int fd;         // what it waits on (-1: no pipe)
        bool followed;  // the old build follows it
        bool refused;   // said so
    };
    const Case cases[] = {
        {"4242:" + pipeRead, true, ends[0], false, false},
        {"4242:" + pipeRead + ":followed", true, ends[0], true, false},
        {"4242", true, -1, false, false},  // from a build that passes its pid alone
        {"4242:" + pipeRead + ":program=999:build=140:followed", true, ends[0], true, false},
        {"4242:in-place:build=140:followed", true, -1, true, false},  // started again in place
        {"4242:in-place:other", false, -1, false, true},
        {"4242:" + pipeRead + ":build=x", false, -1, false, true},
        {"4242:" + pipeRead + ":other", false, -1, false, true},
        {"4242:" + std::to_string(ends[1]), false, -1, false, true},  // the write end
        {"4242:" + std::to_string(file), false, -1, false, true},
        {"4242:999999", false, -1, false, true},
        {"4242:x", false, -1, false, true},
        {"none", false, -1, false, true},
        {"", false, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        setenv(kUpdateHandOverVariable, c.value.c_str(), 1);
        std::string why;
        const std::optional<HandOverFrom> from = takeHandOverFromEnvironment(&why);
        EXPECT_EQ(from.has_value(), c.found);
        if (from) {
            EXPECT_EQ(from->fd, c.fd);
            EXPECT_EQ(from->followed, c.followed);
        }
        EXPECT_EQ(!why.empty(), c.refused) << why;
    }
    close(file);
    close(ends[0]);
    close(ends[1]);
    unsetenv(kUpdateHandOverVariable);
}

}  // namespace

namespace {

// Where the operator's stops go, in a process of its own (the routing is
// the process's): its own until a new build is started; from then on kept
// for the follow and sent on through the new build's pidfd once it begins,
// each once; its own again once the followed build is reaped. A stop that
// ends nothing here (a SIGINT that quits ignore) is never kept.
TEST(UpdateHandOverStops, AStopGoesOnOnlyOnceTheNewBuildIsStartedAndOnlyOnce) {
    const test_support::ChildEnd end = test_support::inChildProcess([](std::string& said) {
        auto fail = [&](const std::string& what) {
            said = what;
            return 1;
        };
        if (routeStop(SIGINT, true) != StopRoute::Own || routeStop(SIGTERM, true) != StopRoute::Own)
            return fail("a stop before any new build was not this process's own");
        const int program = open("/bin/sleep", O_RDONLY | O_CLOEXEC);
        std::string why;
        std::unique_ptr<NewBuild> build = NewBuild::start(program, {"sleep", "30"}, "", true, 141, nullptr, &why);
        if (!build)
            return fail("not started: " + why);
        if (routeStop(SIGINT, false) != StopRoute::Own || routeStop(SIGHUP, true) != StopRoute::Own)
            return fail("a stop before the follow was not this process's own as well");
        if (!build->handOver())
            return fail("the new build ended before the hand-over");
        followStops(*build);
        int status = 0;
        if (!build->waitForEnd(status) || !WIFSIGNALED(status) || WTERMSIG(status) != SIGHUP)
            return fail("the new build did not end by the kept SIGHUP: " + endOf(status));
        if (takeStopsSentOn() != (1u << SIGHUP))
            return fail("the stops said as sent on are not the SIGHUP alone");
        // Reaped, not yet let go of: no process is signalled through its pidfd.
        if (routeStop(SIGTERM, true) != StopRoute::SentOn)
            return fail("a stop while following was not sent on");
        endFollowingStops();
        if (routeStop(SIGTERM, true) != StopRoute::Own)
            return fail("a stop after the follow was not this process's own");
        return 0;
    });
    EXPECT_EQ(end.exitCode, 0) << end.said;
}

}  // namespace

namespace {

// The one record of what passes from one image to the next: the
// installation's folder rides last, whatever its colons, and the restart
// in place tells whether the configuration's server answered.
TEST(UpdateHandOverRecord, TheRestartInPlaceRecordIsReadWhole) {
    setenv(kUpdateHandOverVariable,
           (std::to_string(getpid()) + ":in-place:build=142:followed:answered:folder=/opt/a:b/").c_str(), 1);
    std::string why;
    const std::optional<HandOverFrom> from = takeHandOverFromEnvironment(&why);
    ASSERT_TRUE(from) << why;
    EXPECT_TRUE(from->inPlace);
    EXPECT_TRUE(from->followed);
    EXPECT_TRUE(from->answered);
    EXPECT_EQ(from->installationFolder, "/opt/a:b/");
    EXPECT_TRUE(startedAgainOnAnswer());
    EXPECT_EQ(buildStartedAs(), 142);
    EXPECT_EQ(getenv(kUpdateHandOverVariable), nullptr);
}

// A new build finds the record with its installation's folder, and none of
// the variables older builds passed on beside it.
TEST(UpdateHandOverRecord, ANewBuildIsToldItsInstallationInTheRecordAlone) {
    char pattern[] = "/tmp/hand-over-record-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string told = std::string(pattern) + "/told";
    setenv("QUVA_INSTALLATION_FOLDER", "/older/", 1);
    setenv("QUVA_STARTED_AGAIN_IN_PLACE", "1", 1);
    const int program = open("/bin/sh", O_RDONLY | O_CLOEXEC);
    std::string why;
    std::unique_ptr<NewBuild> build = NewBuild::start(
        program,
        {"sh", "-c",
         "printf '%s|%s|%s' \"$QUVA_UPDATE_OF\" \"${QUVA_INSTALLATION_FOLDER-unset}\" "
         "\"${QUVA_STARTED_AGAIN_IN_PLACE-unset}\" > " + told +
             // As a build does, it waits for the hand-over before it ends.
             "; cat <&3 >/dev/null"},
        "/opt/quva:1/", false, 141, nullptr, &why);
    close(program);
    unsetenv("QUVA_INSTALLATION_FOLDER");
    unsetenv("QUVA_STARTED_AGAIN_IN_PLACE");
    ASSERT_TRUE(build) << why;
    ASSERT_TRUE(build->handOver());
    int status = 0;
    ASSERT_TRUE(build->waitForEnd(status));
    char text[512] = {};
    const int fd = open(told.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_GT(read(fd, text, sizeof text - 1), 0);
    close(fd);
    unlink(told.c_str());
    rmdir(pattern);
    const std::string seen = text;
    const std::string head = std::to_string(getpid()) + ":3:program=4:build=141:since=";
    const std::string tail = ":folder=/opt/quva:1/|unset|unset";
    EXPECT_EQ(seen.rfind(head, 0), 0u) << seen;
    ASSERT_GT(seen.size(), head.size() + tail.size()) << seen;
    EXPECT_EQ(seen.substr(seen.size() - tail.size()), tail) << seen;
    const std::string since = seen.substr(head.size(), seen.size() - head.size() - tail.size());
    EXPECT_EQ(since.find_first_not_of("0123456789"), std::string::npos) << seen;
    EXPECT_NE(since, "0") << "no start time of the old build";
}

// The start time of process `pid` as the system lists it (the 22nd field).
unsigned long long startTimeOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = std::fopen(path, "r");
    char text[1024] = {};
    const size_t got = file ? std::fread(text, 1, sizeof text - 1, file) : 0;
    if (file)
        std::fclose(file);
    const char* close = got ? std::strrchr(text, ')') : nullptr;
    unsigned long long started = 0;
    if (close)
        std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &started);
    return started;
}

// A followed build whose follower is no parent (a wrapper forked it) knows
// the follower by its pid and its start time, and ends by SIGTERM when the
// follower ends, as a parent's end would end it.
TEST(UpdateHandOverRecord, AFollowerThatIsNoParentIsKnownByItsStartAndWatched) {
    const pid_t follower = fork();
    ASSERT_GE(follower, 0);
    if (follower == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    const unsigned long long started = startTimeOf(follower);
    ASSERT_NE(started, 0u);
    const test_support::ChildEnd end = test_support::inChildProcess([&](std::string& said) {
        HandOverFrom from;
        from.pid = follower;
        from.followed = true;
        from.followerStarted = started + 1;
        if (endWithFollower(from)) {
            said = "a later process of the follower's pid was taken for it";
            return 1;
        }
        from.followerStarted = started;
        if (!endWithFollower(from)) {
            said = "the follower was not found";
            return 1;
        }
        kill(follower, SIGKILL);
        sleep(20);
        said = "not ended when the follower ended";
        return 1;
    });
    int status = 0;
    waitpid(follower, &status, 0);
    EXPECT_EQ(end.exitCode, -1) << end.said;
    EXPECT_NE(end.said.find("ended by signal " + std::to_string(SIGTERM)), std::string::npos) << end.said;
}

}  // namespace
