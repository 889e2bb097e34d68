#include "engine/process/run_follower.h"

#include <poll.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/process/child_reaper.h"
#include "engine/process/update_hand_over.h"

namespace engine::process {
namespace {

// How long a build that handed over waits for the follower to follow its
// new build: the follower does nothing else, so only a loaded machine
// makes this more than a moment.
constexpr std::chrono::milliseconds kFollowWait{10000};

struct Tracked {
    RunBuild build;
    int pidfd = -1;
    bool owned = false;  // the first build's pidfd is its NewBuild's
};

void closeTracked(Tracked& tracked) {
    if (tracked.owned && tracked.pidfd >= 0)
        ::close(tracked.pidfd);
    tracked = Tracked{};
}

bool ended(const Tracked& tracked) {
    pollfd entry{tracked.pidfd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// "<word> <pid>[ <build>]": the pid and the build, or nothing when the
// message is not `word`'s.
std::optional<RunBuild> parsed(std::string_view message, std::string_view word) {
    if (message.substr(0, word.size()) != word || message.size() <= word.size() || message[word.size()] != ' ')
        return std::nullopt;
    const std::string rest(message.substr(word.size() + 1));
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (pid <= 0 || (*end != '\0' && *end != ' '))
        return std::nullopt;
    RunBuild build{static_cast<pid_t>(pid), 0};
    if (*end == ' ')
        build.build = static_cast<int32_t>(std::strtol(end + 1, nullptr, 10));
    return build;
}

// How often the follower looks for orphans that ended.
constexpr int kOrphanLookMs = 1000;

// Whether `pid` is an ended child of this process (a zombie).
bool endedChild(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* file = std::fopen(path, "re");
    if (!file)
        return false;
    char text[512] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const char* close = got ? std::strrchr(text, ')') : nullptr;
    if (!close || close[1] != ' ' || close[2] != 'Z')
        return false;
    return std::strtol(close + 4, nullptr, 10) == ::getpid();
}

// The run's subreaper is given every process that a build between left
// behind: each that has ended is reaped here, none that this process's own
// reaper watches and none of the builds followed (`keep`).
void reapOrphans(const std::vector<pid_t>& keep) {
    std::error_code gone;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc", gone)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
        if (std::find(keep.begin(), keep.end(), pid) != keep.end() || !endedChild(pid) ||
            ChildReaper::instance().watches(pid))
            continue;
        ::waitpid(pid, nullptr, WNOHANG);
    }
}

}  // namespace

std::optional<int> followRun(NewBuild& first, int32_t build, const RunNotices& notices) {
    int channel = runFollowerChannel();
    if (first.pidfd() < 0 || channel < 0) {
        int status = 0;
        if (!first.waitForEnd(status))
            return std::nullopt;
        return status;
    }
    Tracked current{{first.pid(), build}, first.pidfd(), false};
    Tracked next;
    std::vector<Tracked> leaving;
    for (;;) {
        std::vector<pollfd> entries{{current.pidfd, POLLIN, 0}};
        if (channel >= 0)
            entries.push_back({channel, POLLIN, 0});
        for (const Tracked& one : leaving)
            entries.push_back({one.pidfd, POLLIN, 0});
        if (::poll(entries.data(), entries.size(), kOrphanLookMs) < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        const auto followedPids = [&] {
            std::vector<pid_t> pids{current.build.pid, next.build.pid};
            for (const Tracked& one : leaving)
                pids.push_back(one.build.pid);
            return pids;
        };
        reapOrphans(followedPids());
        if (channel >= 0 && entries[1].revents) {
            char text[128];
            const ssize_t got = ::recv(channel, text, sizeof text - 1, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                channel = -1;  // no followed build holds its end any more
            } else if (got > 0) {
                const std::string_view message(text, static_cast<size_t>(got));
                if (const std::optional<RunBuild> started = parsed(message, kStartedMessage)) {
                    // Its starter does not reap it once it may hand over, so
                    // its pid names it until this process reaps it.
                    closeTracked(next);
                    next = {*started, static_cast<int>(::syscall(SYS_pidfd_open, started->pid, 0)), true};
                    if (next.pidfd < 0)
                        next = Tracked{};
                } else if (const std::optional<RunBuild> handed = parsed(message, kHandedOverMessage);
                           handed && next.pidfd >= 0 && handed->pid == next.build.pid) {
                    followStops(next.build.pid, next.pidfd);
                    const RunBuild before = current.build;
                    leaving.push_back(current);
                    current = next;
                    next = Tracked{};
                    if (notices.following)
                        notices.following(current.build, before, false, 0);
                    const std::string answer = std::string(kFollowedMessage) + " " + std::to_string(current.build.pid);
                    ::send(channel, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                }
            }
        }
        for (auto one = leaving.begin(); one != leaving.end();) {
            if (!ended(*one)) {
                ++one;
                continue;
            }
            if (const std::optional<int> status = reapThrough(one->pidfd, true); status && notices.endedBetween)
                notices.endedBetween(one->build, *status);
            closeTracked(*one);
            one = leaving.erase(one);
        }
        if (!ended(current))
            continue;
        const std::optional<int> status = reapThrough(current.pidfd, true);
        if (!status) {
            closeTracked(current);
            closeTracked(next);
            return std::nullopt;
        }
        if (next.pidfd >= 0 && !ended(next)) {
            // It ended without handing over, and the build it started took
            // the terminal as its end let go: that one is followed now.
            followStops(next.build.pid, next.pidfd);
            const RunBuild before = current.build;
            closeTracked(current);
            current = next;
            next = Tracked{};
            if (notices.following)
                notices.following(current.build, before, true, *status);
            continue;
        }
        if (next.pidfd >= 0)
            reapThrough(next.pidfd, false);
        closeTracked(next);
        for (Tracked& one : leaving) {
            reapThrough(one.pidfd, false);
            closeTracked(one);
        }
        // No stop goes to its pidfd once it is closed.
        endFollowingStops();
        reapOrphans({});
        closeTracked(current);
        return status;
    }
}

bool passToRunFollower(const NewBuild& build) {
    const int channel = channelToRunFollower();
    if (channel < 0)
        return false;
    const std::string told = std::string(kHandedOverMessage) + " " + std::to_string(build.pid());
    if (::send(channel, told.data(), told.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(told.size()))
        return false;
    const std::string awaited = std::string(kFollowedMessage) + " " + std::to_string(build.pid());
    const auto until = std::chrono::steady_clock::now() + kFollowWait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{channel, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char text[128];
        const ssize_t got = ::recv(channel, text, sizeof text, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (got <= 0)
            return false;
        if (std::string_view(text, static_cast<size_t>(got)) == awaited)
            return true;
    }
}

}  // namespace engine::process
