#include "engine/process/update_hand_over.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <linux/close_range.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "engine/process/child_reaper.h"
#include "engine/process/child_record.h"
#include "engine/process/spawn_settings.h"

extern char** environ;

namespace engine::process {
namespace {

// How often a wait looks at its stop.
constexpr int kStopLookMs = 100;
constexpr std::string_view kFollowedMark = "followed";
constexpr std::string_view kProgramMark = "program=";
constexpr std::string_view kBuildMark = "build=";
// In place of the descriptor: a build started again in place, which keeps
// what its start by an update told it and waits for nothing.
constexpr std::string_view kInPlaceMark = "in-place";
constexpr std::string_view kAnsweredMark = "answered";
// The start time of the build that started this one (statOf).
constexpr std::string_view kSinceMark = "since=";
// The run's follower, when it is not the build that started this one (a
// build between ended once it started this one): its pid and start time.
constexpr std::string_view kFollowerMark = "follower=";
constexpr std::string_view kFollowerSinceMark = "follower-since=";
// The descriptor through which a followed build tells the run's follower
// of the build it starts and hands over to.
constexpr std::string_view kChannelMark = "channel=";
// The last mark: the rest of the record is the folder's path.
constexpr std::string_view kFolderMark = "folder=";
// What builds before the one record passed on beside it, taken out of a new
// build's environment.
constexpr std::string_view kOlderVariables[] = {"QUVA_INSTALLATION_FOLDER", "QUVA_STARTED_AGAIN_IN_PLACE"};

// What this build's start by an update told it.
struct Told {
    pid_t by = 0;
    bool followed = false;
    int32_t build = 0;
    bool answered = false;
    // The run's follower and this build's end of the channel to it, -1
    // without one.
    pid_t follower = 0;
    unsigned long long followerStarted = 0;
    int channel = -1;
};

// The run's follower's own end of the channel, -1 until it starts a
// followed build.
std::atomic<int> runChannel{-1};

Told& told() {
    static Told kept;
    return kept;
}

// The number after `mark` in the text, or -1 when it is not that mark.
long numberAfter(std::string_view text, std::string_view mark) {
    if (text.substr(0, mark.size()) != mark || text.size() == mark.size() || text.size() > mark.size() + 9 ||
        text.find_first_not_of("0123456789", mark.size()) != std::string_view::npos)
        return -1;
    return std::strtol(std::string(text.substr(mark.size())).c_str(), nullptr, 10);
}

// The ticks after `mark`, or nothing when it is not that mark.
std::optional<unsigned long long> ticksAfter(std::string_view text, std::string_view mark) {
    if (text.substr(0, mark.size()) != mark || text.size() == mark.size() || text.size() > mark.size() + 20 ||
        text.find_first_not_of("0123456789", mark.size()) != std::string_view::npos)
        return std::nullopt;
    return std::strtoull(std::string(text.substr(mark.size())).c_str(), nullptr, 10);
}

// Set while execInPlace holds the stops: the thread that execs.
std::atomic<bool> holding{false};
pthread_t execThread;

// The follower's half, read by the stop handlers: lock-free atomics only.
// A handler stores its stop before it looks where to send it, and
// followStops sets the target before it looks for a stop: each is sent on
// once and none is missed, whichever comes first.
std::atomic<bool> newBuildStarted{false};
std::atomic<int> keptStop{0};
std::atomic<pid_t> followedPid{0};
std::atomic<int> followedPidfd{-1};
std::atomic<unsigned> stopsSentOn{0};
std::atomic<void (*)() noexcept> sentNotice{nullptr};
// A stop that came once the run began to end, which the scripts' stop no
// longer takes: it gives the restart in place up.
std::atomic<bool> runEnding{false};
std::atomic<bool> stopWhileEnding{false};

// Async-signal-safe: sends the kept stop to the followed build; false while
// none is followed.
bool sendKeptStop() noexcept {
    const pid_t pid = followedPid.load();
    if (pid <= 0)
        return false;
    if (const int signal = keptStop.exchange(0); signal != 0) {
        const int pidfd = followedPidfd.load();
        // Through the pidfd a build reaped already is no process to signal,
        // whatever has taken its pid since.
        if (pidfd >= 0)
            ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
        else
            ::kill(pid, signal);
        stopsSentOn.fetch_or(1u << signal);
        if (void (*notice)() noexcept = sentNotice.load())
            notice();
    }
    return true;
}

bool heldForExec(int signal) {
    if (!holding.load() || ::pthread_equal(::pthread_self(), execThread))
        return false;
    ::pthread_kill(execThread, signal);
    return true;
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void setWhy(std::string* why, std::string text) {
    if (why)
        *why = std::move(text);
}

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

bool anyStopPending() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0)
        return false;
    for (const int signal : kStopSignals)
        if (sigismember(&pending, signal) == 1)
            return true;
    return false;
}

// The entry's name, "NAME" of "NAME=value".
std::string_view nameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// This process's environment with `record` in place of any hand-over entry.
std::vector<char*> environmentFor(const std::string& record) {
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view name = nameOf(*entry);
        bool replaced = name == kUpdateHandOverVariable;
        for (const std::string_view older : kOlderVariables)
            replaced = replaced || name == older;
        if (!replaced)
            environment.push_back(*entry);
    }
    environment.push_back(const_cast<char*>(record.c_str()));
    environment.push_back(nullptr);
    return environment;
}

// ":folder=<path>", or "" without one.
std::string folderMark(const std::string& folder) {
    return folder.empty() ? std::string() : ":" + std::string(kFolderMark) + folder;
}

// The child's descriptors: the pipe's read end and the program at their
// places, and none of this process's others, whichever thread opened them
// and whether or not it asked for close-on-exec. The two are first copied
// above both places, so that putting one in place never closes the other.
// Its signal mask is empty, whatever the starting thread blocks.
// A followed build is given its end of the channel to the run's follower
// as well, at its place after them (-1: none).
int configure(SpawnSettings& settings, int pipeRead, int program, int channel, int (&copies)[3]) {
    copies[0] = ::fcntl(pipeRead, F_DUPFD_CLOEXEC, kFollowerChannelFd + 1);
    copies[1] = ::fcntl(program, F_DUPFD_CLOEXEC, kFollowerChannelFd + 1);
    if (channel >= 0)
        copies[2] = ::fcntl(channel, F_DUPFD_CLOEXEC, kFollowerChannelFd + 1);
    if (copies[0] < 0 || copies[1] < 0 || (channel >= 0 && copies[2] < 0))
        return errno;
    sigset_t none;
    sigemptyset(&none);
    int error = posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSIGMASK);
    if (error == 0)
        error = posix_spawnattr_setsigmask(&settings.attributes, &none);
    if (error == 0)
        error = posix_spawn_file_actions_adddup2(&settings.actions, copies[0], kHandOverPipeFd);
    if (error == 0)
        error = posix_spawn_file_actions_adddup2(&settings.actions, copies[1], kProgramFd);
    if (error == 0 && channel >= 0)
        error = posix_spawn_file_actions_adddup2(&settings.actions, copies[2], kFollowerChannelFd);
    if (error == 0)
        error = posix_spawn_file_actions_addclosefrom_np(&settings.actions,
                                                          (channel >= 0 ? kFollowerChannelFd : kProgramFd) + 1);
    return error;
}

// What /proc/<pid>/stat says of a process: whether it runs (it is there and
// not only its exit status) and when it started, in the system's ticks
// since its boot, which tell it apart from a later process of its pid.
struct ProcessStat {
    bool there = false;
    bool runs = false;
    unsigned long long started = 0;
};

ProcessStat statOf(pid_t pid) {
    ProcessStat seen;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* stat = std::fopen(path, "re");
    if (!stat)
        return seen;
    char text[1024] = {};
    const size_t got = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    seen.there = true;
    seen.runs = true;
    // "pid (name) S ...": the state follows the last parenthesis, the start
    // time is the 22nd field, the 20th after it.
    const char* close = std::strrchr(text, ')');
    if (got == 0 || !close || close[1] != ' ')
        return seen;
    seen.runs = close[2] != 'Z' && close[2] != 'X';
    const char* field = close + 2;
    for (int skipped = 0; skipped < 19 && field; ++skipped) {
        field = std::strchr(field, ' ');
        field = field ? field + 1 : nullptr;
    }
    if (field)
        seen.started = std::strtoull(field, nullptr, 10);
    return seen;
}

// Whether the follower runs: the process of its pid is there, not only its
// exit status, and is the one that started this build (its start time).
bool followerRuns(pid_t pid, unsigned long long started) {
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    const ProcessStat seen = statOf(pid);
    return seen.there && seen.runs && (started == 0 || seen.started == started);
}

// ":follower=<pid>:follower-since=<ticks>:channel=5" for a build whose
// follower is the run's (told to this build), ":channel=5" for one that
// this process follows itself, "" for one followed by none.
std::string followerMarks(bool channel) {
    if (!channel)
        return std::string();
    std::string marks;
    if (told().channel >= 0)
        marks = ":" + std::string(kFollowerMark) + std::to_string(told().follower) + ":" +
                std::string(kFollowerSinceMark) + std::to_string(told().followerStarted);
    return marks + ":" + std::string(kChannelMark) + std::to_string(kFollowerChannelFd);
}

// Sends `text` to the run's follower through this build's channel;
// false when it is not there to read it.
bool tellRunFollower(const std::string& text) {
    const int channel = told().channel;
    return channel >= 0 && ::send(channel, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

}  // namespace

bool HandOverPipe::open(std::string* why) {
    int ends[2];
    // Both ends close on exec: a process another thread starts meanwhile
    // never gets the write end, which would keep the new build waiting for
    // that process too. The new build is given the read end by name.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        setWhy(why, std::string("the system gives no pipe: ") + std::strerror(errno));
        return false;
    }
    _read = ends[0];
    _write = ends[1];
    return true;
}

void HandOverPipe::handOver() { closeFd(_write); }

void HandOverPipe::closeReadEnd() { closeFd(_read); }

HandOverPipe::~HandOverPipe() {
    closeFd(_read);
    closeFd(_write);
}

std::string handOverEntry(bool followed, int32_t build, const std::string& installationFolder) {
    return handOverEntry(followed, build, installationFolder, false);
}

std::string handOverEntry(bool followed, int32_t build, const std::string& installationFolder, bool channel) {
    return std::string(kUpdateHandOverVariable) + "=" + std::to_string(::getpid()) + ":" +
           std::to_string(kHandOverPipeFd) + ":" + std::string(kProgramMark) + std::to_string(kProgramFd) + ":" +
           std::string(kBuildMark) + std::to_string(build) +
           (followed ? ":" + std::string(kFollowedMark) : std::string()) + ":" + std::string(kSinceMark) +
           std::to_string(statOf(::getpid()).started) + followerMarks(channel) + folderMark(installationFolder);
}

std::unique_ptr<NewBuild> NewBuild::start(int programFd, const std::vector<std::string>& argv,
                                          const std::string& installationFolder, bool followed, int32_t build,
                                          EndWhileWaiting ended, std::string* why) {
    auto pipe = std::make_unique<HandOverPipe>();
    if (!pipe->open(why))
        return nullptr;
    SpawnSettings settings;
    if (!settings.ready()) {
        setWhy(why, "the system starts no process: out of memory");
        return nullptr;
    }
    // A followed build talks to the run's follower: this process's own
    // channel when it is followed itself, else a new one, this process
    // being the run's follower.
    int channel = followed ? told().channel : -1;
    int madeEnd = -1;
    if (followed && channel < 0) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0) {
            if (const int before = runChannel.exchange(ends[0]); before >= 0)
                ::close(before);
            channel = madeEnd = ends[1];
        }
    }
    int copies[3] = {-1, -1, -1};
    const int configured = configure(settings, pipe->readEnd(), programFd, channel, copies);
    const std::string record = handOverEntry(followed, build, installationFolder, channel >= 0);
    std::vector<char*> environment = environmentFor(record);
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    // The path names the descriptor as the child holds it.
    const std::string self = "/proc/self/fd/" + std::to_string(kProgramFd);
    pid_t child = -1;
    const int failed = configured != 0 ? configured
                                       : ::posix_spawn(&child, self.c_str(), &settings.actions, &settings.attributes,
                                                       pointers.data(), environment.data());
    for (int& copy : copies)
        closeFd(copy);
    closeFd(madeEnd);
    pipe->closeReadEnd();
    if (failed != 0 || child <= 0) {
        setWhy(why, std::string("the system starts no process: ") + std::strerror(failed != 0 ? failed : EAGAIN));
        return nullptr;
    }
    // Without a pidfd (an old kernel) nothing watches it: its end is then
    // met at the hand-over.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    // Stops from now on are the new build's too, once it is followed.
    newBuildStarted.store(true);
    // The run's follower takes it as its own child once this build ends.
    if (followed && channel >= 0 && channel == told().channel)
        tellRunFollower(std::string(kStartedMessage) + " " + std::to_string(child) + " " + std::to_string(build));
    return std::make_unique<NewBuild>(child, pidfd, std::move(pipe), followed, std::move(ended));
}

NewBuild::NewBuild(pid_t pid, int pidfd, std::unique_ptr<HandOverPipe> pipe, bool followed, EndWhileWaiting ended)
    : _pid(pid), _pidfd(pidfd), _pipe(std::move(pipe)), _followed(followed) {
    if (_pidfd < 0)
        return;
    _record = std::make_shared<ChildRecord>(pid, pidfd);
    if (ended)
        _record->setEndNotice([pid, ended = std::move(ended)](int status) { ended(pid, status); });
    if (!ChildReaper::instance().watch(_record)) {
        // Nothing watches it: its end is met at the hand-over.
        _record->setEndNotice(nullptr);
    }
}

NewBuild::~NewBuild() {
    endWatch();
}

bool NewBuild::endWatch() {
    std::lock_guard lock(_mutex);
    if (_watchEnded || !_record)
        return !_status;
    _watchEnded = true;
    if (_record->handOff())
        return true;
    _status = _record->waitStatus();
    return false;
}

bool NewBuild::handOver() {
    if (!endWatch())
        return false;
    // The run's follower takes, as its own children, the newer builds its
    // followed builds start once these end, so that one process follows
    // the whole run however many updates follow.
    if (_followed && runChannel.load() >= 0)
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    _pipe->handOver();
    return true;
}

bool NewBuild::waitForEnd(int& status) {
    // The wait is this caller's from here on.
    endWatch();
    if (const std::optional<int> ended = endedStatus()) {
        status = *ended;
        return true;
    }
    const std::optional<int> reaped = _pidfd >= 0 ? reapThrough(_pidfd, true) : std::nullopt;
    if (_pidfd >= 0 && !reaped)
        return false;
    if (reaped) {
        status = *reaped;
    } else {
        for (;;) {
            if (::waitpid(_pid, &status, 0) == _pid)
                break;
            if (errno != EINTR)
                return false;
        }
    }
    std::lock_guard lock(_mutex);
    _status = status;
    return true;
}

std::optional<int> NewBuild::endedStatus() const {
    std::lock_guard lock(_mutex);
    if (!_status && _record && !_watchEnded)
        return _record->waitStatus();
    return _status;
}

std::optional<int> reapThrough(int pidfd, bool wait) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &info,
                     WEXITED | (wait ? 0 : WNOHANG)) != 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (info.si_pid == 0)
            return std::nullopt;
        return info.si_code == CLD_EXITED ? (info.si_status & 0xff) << 8
                                          : (info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
    }
}

int exitCodeOf(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

std::string endOf(int status) {
    if (WIFEXITED(status))
        return "ended with exit code " + std::to_string(WEXITSTATUS(status));
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const char* abbreviation = sigabbrev_np(signal);
    return "was ended by signal " + std::to_string(signal) + " (SIG" + (abbreviation ? abbreviation : "?") + ")";
}

std::string supervisorName() {
    const char* supervisord = std::getenv("SUPERVISOR_ENABLED");
    if (supervisord && *supervisord)
        return "supervisord";
    const char* systemd = std::getenv("INVOCATION_ID");
    if (systemd && *systemd)
        return "systemd";
    return std::string();
}

bool followsItsUpdate(bool waitUpdate) { return waitUpdate || told().followed || !supervisorName().empty(); }

std::optional<HandOverFrom> takeHandOverFromEnvironment(std::string* why) {
    const char* text = std::getenv(kUpdateHandOverVariable);
    if (!text || !*text)
        return std::nullopt;
    const std::string value = text;
    ::unsetenv(kUpdateHandOverVariable);
    HandOverFrom from;
    char* end = nullptr;
    from.pid = static_cast<pid_t>(std::strtol(value.c_str(), &end, 10));
    if (from.pid <= 0) {
        setWhy(why, std::string(kUpdateHandOverVariable) + " names no process: \"" + value + "\"");
        return std::nullopt;
    }
    if (*end != ':')
        return from;
    std::string_view rest = end + 1;
    const bool inPlace = rest.substr(0, kInPlaceMark.size()) == kInPlaceMark;
    const long fd = inPlace ? -1 : std::strtol(rest.data(), &end, 10);
    rest = inPlace ? rest.substr(kInPlaceMark.size()) : std::string_view(end);
    // The marks after the descriptor, each after a colon.
    long program = -1;
    long build = 0;
    long follower = 0;
    long channel = -1;
    std::optional<unsigned long long> followerSince;
    bool marksRead = true;
    while (!rest.empty() && marksRead) {
        marksRead = rest.front() == ':';
        rest.remove_prefix(marksRead ? 1 : 0);
        if (marksRead && rest.substr(0, kFolderMark.size()) == kFolderMark) {
            from.installationFolder = std::string(rest.substr(kFolderMark.size()));
            break;
        }
        const std::string_view mark = rest.substr(0, rest.find(':'));
        rest.remove_prefix(mark.size());
        if (mark == kFollowedMark)
            from.followed = true;
        else if (mark == kAnsweredMark)
            from.answered = true;
        else if (ticksAfter(mark, kSinceMark))
            from.followerStarted = *ticksAfter(mark, kSinceMark);
        else if (ticksAfter(mark, kFollowerSinceMark))
            followerSince = ticksAfter(mark, kFollowerSinceMark);
        else if (numberAfter(mark, kFollowerMark) > 0)
            follower = numberAfter(mark, kFollowerMark);
        else if (numberAfter(mark, kChannelMark) > 2)
            channel = numberAfter(mark, kChannelMark);
        else if (numberAfter(mark, kProgramMark) >= 0)
            program = numberAfter(mark, kProgramMark);
        else if (numberAfter(mark, kBuildMark) >= 0)
            build = numberAfter(mark, kBuildMark);
        else
            marksRead = false;
    }
    from.followerPid = follower > 0 ? static_cast<pid_t>(follower) : from.pid;
    if (follower > 0)
        from.followerStarted = followerSince.value_or(0);
    // The channel to the run's follower is a socket, or none: one set by
    // hand names something else.
    struct stat channelInfo {};
    if (channel >= 0 && (!from.followed || ::fstat(static_cast<int>(channel), &channelInfo) != 0 ||
                         !S_ISSOCK(channelInfo.st_mode)))
        channel = -1;
    if (channel >= 0)
        ::fcntl(static_cast<int>(channel), F_SETFD, FD_CLOEXEC);
    from.channelFd = static_cast<int>(channel);
    const auto keep = [&] {
        told() = Told{from.pid,          from.followed,       static_cast<int32_t>(build), from.answered,
                      from.followerPid, from.followerStarted, from.channelFd};
    };
    if (inPlace && marksRead) {
        from.inPlace = true;
        keep();
        return from;
    }
    struct stat info {};
    const int flags = fd >= 0 && fd <= 1 << 20 && marksRead ? ::fcntl(static_cast<int>(fd), F_GETFL) : -1;
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY || ::fstat(static_cast<int>(fd), &info) != 0 ||
        !S_ISFIFO(info.st_mode)) {
        from.followed = false;
        setWhy(why, std::string(kUpdateHandOverVariable) + " names no hand-over pipe: \"" + value + "\"");
        return std::nullopt;
    }
    // The program's descriptor was for the interpreter of a script: this
    // build holds what a fresh start holds.
    if (program > 2 && program != fd)
        ::close(static_cast<int>(program));
    from.fd = static_cast<int>(fd);
    ::fcntl(from.fd, F_SETFD, FD_CLOEXEC);
    from.answered = false;
    keep();
    return from;
}

bool thisBuildIsFollowed() { return told().followed; }

bool startedAgainOnAnswer() { return told().answered; }

int32_t buildStartedAs() { return told().build; }

bool endWithFollower(const HandOverFrom& from) {
    if (!from.followed)
        return true;
    const pid_t follower = from.followerPid > 0 ? from.followerPid : from.pid;
    if (::getppid() == follower) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Gone between the look and the setting: no signal comes for it.
        return ::getppid() == follower;
    }
    // The follower is no parent (gone already, or a wrapper forked): known
    // gone when it is no longer there, only its exit is left (a zombie), or
    // its pid is another process's now.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, follower, 0));
    // Taken before the look: the pidfd then names the process looked at.
    if (!followerRuns(follower, from.followerStarted)) {
        closeFd(pidfd);
        return false;
    }
    if (pidfd < 0)
        return true;
    // No parent-death signal comes from a process that is no parent: a
    // watch of its own ends this build as the signal would.
    std::thread([pidfd] {
        ::pthread_setname_np(::pthread_self(), "follower watch");
        pollfd entry{pidfd, POLLIN, 0};
        while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
        }
        ::kill(::getpid(), SIGTERM);
    }).detach();
    return true;
}

bool waitForHandOver(HandOverFrom& from, const std::function<bool()>& stopped) {
    if (from.fd < 0)
        return true;  // nothing to wait for: the data folder's own wait holds
    bool letGo = false;
    while (!(stopped && stopped())) {
        pollfd entry{from.fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, kStopLookMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;
        // The end of file, or a byte that no build writes: the pipe is
        // drained either way, and only the end of file ends the wait.
        char bytes[64];
        const ssize_t got = ready > 0 ? ::read(from.fd, bytes, sizeof bytes) : 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            letGo = true;
            break;
        }
    }
    closeFd(from.fd);
    return letGo;
}

bool execInPlace(char** argv, const std::string& installationFolder, bool answered,
                 const std::function<bool()>& stopCame) {
    const sigset_t stops = stopSet();
    sigset_t before;
    execThread = ::pthread_self();
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    // Only once this thread blocks them: a handler that ran here meanwhile
    // took its stop as any other.
    holding.store(true);
    const auto givenUp = [&] {
        holding.store(false);
        // A stop held pending is taken by its handler now.
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return true;
    };
    if (stopCame() || stopWhileEnding.load() || anyStopPending())
        return givenUp();
    // The image starts as a fresh start does, with standard input, output
    // and error alone, whatever a library opened without close-on-exec;
    // an update's new build stays what its start told it.
    // The channel to the run's follower is kept, at its place.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    bool channel = false;
    if (told().channel >= 0) {
        channel = told().channel == kFollowerChannelFd || ::dup2(told().channel, kFollowerChannelFd) >= 0;
        if (channel)
            ::fcntl(kFollowerChannelFd, F_SETFD, 0);
    }
    std::string followerText;
    if (channel)
        followerText = ":" + std::string(kFollowerMark) + std::to_string(told().follower) + ":" +
                       std::string(kFollowerSinceMark) + std::to_string(told().followerStarted) + ":" +
                       std::string(kChannelMark) + std::to_string(kFollowerChannelFd);
    const std::string kept = std::to_string(::getpid()) + ":" + std::string(kInPlaceMark) + ":" +
                             std::string(kBuildMark) + std::to_string(told().build) +
                             (told().followed ? ":" + std::string(kFollowedMark) : std::string()) +
                             (answered ? ":" + std::string(kAnsweredMark) : std::string()) + followerText +
                             folderMark(installationFolder);
    ::setenv(kUpdateHandOverVariable, kept.c_str(), 1);
    // A stop from here on stays pending across the exec.
    ::execv("/proc/self/exe", argv);
    const int error = errno;
    holding.store(false);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return false;
}

StopRoute routeStop(int signal, bool ends) {
    if (heldForExec(signal))
        return StopRoute::HeldForExec;
    if (ends && runEnding.load())
        stopWhileEnding.store(true);
    // Once followed, every stop is the new build's to decide on.
    if (newBuildStarted.load() && (ends || followedPid.load() > 0))
        keptStop.store(signal);
    return sendKeptStop() ? StopRoute::SentOn : StopRoute::Own;
}

void followStops(const NewBuild& build) {
    followedPidfd.store(build.pidfd());
    followedPid.store(build.pid());
    sendKeptStop();
}

void followStops(pid_t pid, int pidfd) {
    followedPidfd.store(pidfd);
    followedPid.store(pid);
    sendKeptStop();
}

int runFollowerChannel() { return runChannel.load(); }

int channelToRunFollower() { return told().channel; }

pid_t runFollowerPid() { return told().channel >= 0 ? told().follower : 0; }

void endFollowingStops() {
    followedPid.store(0);
    followedPidfd.store(-1);
}

unsigned takeStopsSentOn() { return stopsSentOn.exchange(0); }

void setStopSentNotice(void (*notice)() noexcept) { sentNotice.store(notice); }

void markRunEnding() { runEnding.store(true); }

bool stopCameForRestart() { return stopWhileEnding.load(); }

void releaseHeldStops() {
    const sigset_t stops = stopSet();
    ::pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

void nameAfterProgram() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return;
    std::string_view program(path, static_cast<size_t>(length));
    // A program replaced on disk while it runs reads so.
    constexpr std::string_view kDeleted = " (deleted)";
    if (program.ends_with(kDeleted))
        program.remove_suffix(kDeleted.size());
    program = program.substr(program.rfind('/') + 1);
    if (program.empty())
        return;
    // The system keeps 15 bytes of it, as for any program it starts.
    const std::string name(program.substr(0, 15));
    ::prctl(PR_SET_NAME, name.c_str());
}

}  // namespace engine::process
