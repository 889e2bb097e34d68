#pragma once
// The update's hand-over, whole: how one build of the terminal gives the
// installation (its single-instance lock, data folder and accounting memory)
// to the next, and who waits for whom. Every step of it is here; the updater,
// the host and the stop watch only call it.
//
// 1. The old build starts the new one (NewBuild::start) from the descriptor
//    its checks were made on. The new build holds standard input, output and
//    error, the hand-over pipe's read end as descriptor 3 and the program as
//    descriptor 4 (an interpreter reads a script through it), nothing else,
//    and learns both, its build number and its installation's program
//    folder from the one record of what passes from one image to the next,
//    the variable "QUVA_UPDATE_OF=<old pid>:3:program=4:build=<n>
//    [:followed]:since=<old build's start time>[:folder=<installation
//    folder>]" (the folder last: a path may hold a colon; the start time
//    tells the old build from a later process of its pid). A build never starts a staged build of its own number or
//    older.
// 2. The new build, first of its start, closes the program's descriptor and
//    waits for the pipe's end of file (waitForHandOver): the old build closes
//    the only write end once its release has let go of the installation, or
//    the system does when the old build dies, however it dies.
// 3. The old build follows the new one when it was started with `waitUpdate`,
//    was followed itself (a chain of updates stays one supervised process) or
//    runs under a supervisor (followsItsUpdate). A follower passes SIGTERM,
//    SIGHUP and SIGINT on (kStopSignals) through the new build's pidfd, so
//    that no other process that took its pid is ever signalled; a stop that
//    came between the new build's start and the follow is passed on once it
//    begins, none from before the start (routeStop, followStops). It ends
//    with the new build's exit code, or 128 + N when signal N ended it
//    (exitCodeOf). A new build that is not followed is on its own once the
//    old build has ended. One process follows the whole run: a followed
//    build is given, as descriptor 5, the channel to the run's follower and
//    names it in its record (":follower=<pid>:follower-since=<start time>
//    :channel=5", before the folder); its own update it does not follow but
//    passes to that follower (run_follower.h), which takes the newer build
//    as its child, being the run's subreaper, once the build between ends.
// 4. A followed build ends with its follower: killed, the follower sends it
//    SIGTERM through the system (PR_SET_PDEATHSIG), or, when a wrapper
//    forked it and the follower is no parent, through a watch of the
//    follower's pidfd; gone before the new build looked (by its pid and its
//    start time), the new build does not start (endWithFollower).
// 5. Whoever starts a build reaps it: one that dies while it waits for the
//    hand-over is reaped at once by the host's one reaper (child_reaper.h)
//    and said, and the old build keeps the terminal. At the hand-over the
//    reaper lets it go (ChildRecord::handOff): from then on its follower
//    reaps it, or the run's follower once the build that started it ended.
// 6. The restart in place (execInPlace) holds the stop signals across its
//    exec: a stop that came before gives the restart up, also one that came
//    after the run's end, when the scripts' stop takes none any more; one
//    that comes during it stays pending for the new image, which takes it as
//    its stop.
//    The image is the same build, and the record says so, and whether the
//    configuration's server answered after an outage (its first try then
//    waits its whole time-out): "<pid>:in-place:build=<n>[:followed]
//    [:answered][:folder=<installation folder>]".
//
// A build started by an older build finds the pid alone in the variable and
// waits for the data folder a bounded time instead (kLegacyHandOverWait);
// such a build told its installation in "QUVA_INSTALLATION_FOLDER", which
// is still read (installation_folder.h) but never passed on.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine::process {

inline constexpr const char* kUpdateHandOverVariable = "QUVA_UPDATE_OF";
inline constexpr std::chrono::milliseconds kLegacyHandOverWait{15000};
// The only descriptors above 2 that a new build is given.
inline constexpr int kHandOverPipeFd = 3;
inline constexpr int kProgramFd = 4;
// A followed build's end of the channel to the run's follower (step 3).
inline constexpr int kFollowerChannelFd = 5;
// What a followed build tells the run's follower through it: "started
// <pid> <build>" once it started a newer build, "handed-over <pid>" once
// that build has the terminal; the follower answers "followed <pid>".
inline constexpr const char* kStartedMessage = "started";
inline constexpr const char* kHandedOverMessage = "handed-over";
inline constexpr const char* kFollowedMessage = "followed";
// The operator's stops: passed on by a follower, held across the restart.
inline constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The old build's end of the pipe.
class HandOverPipe {
public:
    // Makes the pipe, both ends close-on-exec; false (with `why`) when the
    // system gives none.
    bool open(std::string* why);
    // Closes the write end: the new build may take the installation now.
    void handOver();
    ~HandOverPipe();
    HandOverPipe() = default;
    HandOverPipe(const HandOverPipe&) = delete;
    HandOverPipe& operator=(const HandOverPipe&) = delete;

    int readEnd() const { return _read; }
    // This process's copy of the read end goes once the new build has its own.
    void closeReadEnd();

private:
    int _read = -1;
    int _write = -1;
};

// "QUVA_UPDATE_OF=<this process's pid>:3:program=4:build=<n>[:followed]
// :since=<its start time>[:folder=<installationFolder>]": what a new build started by
// NewBuild::start finds ("" leaves the folder out).
std::string handOverEntry(bool followed, int32_t build, const std::string& installationFolder);
// The same with the channel to the run's follower given as descriptor 5
// (`channel`), the follower named when it is not this process.
std::string handOverEntry(bool followed, int32_t build, const std::string& installationFolder, bool channel);

class ChildRecord;

// An update's new build, started by this process, which reaps it: until the
// hand-over the host's one reaper (child_reaper.h) watches it, from then on
// whoever follows it.
class NewBuild {
public:
    // Called on the watch's thread with the pid and the wait status of a
    // new build that ended before the hand-over.
    using EndWhileWaiting = std::function<void(pid_t pid, int status)>;

    // Starts `programFd` (checked by the caller, kept open by it) with
    // `argv`, and in its environment this process's with the hand-over
    // entry for build number `build` of the installation whose program
    // folder is `installationFolder`, in place of any record or older
    // variable of the hand-over there.
    // Never waits for it: the reaper watches it until the hand-over, and
    // reaps it and calls `ended` (on its thread) when it ends first. Null, with `why`, when
    // it was not started.
    static std::unique_ptr<NewBuild> start(int programFd, const std::vector<std::string>& argv,
                                           const std::string& installationFolder, bool followed, int32_t build,
                                           EndWhileWaiting ended, std::string* why);

    // Takes over the pidfd.
    NewBuild(pid_t pid, int pidfd, std::unique_ptr<HandOverPipe> pipe, bool followed, EndWhileWaiting ended);
    ~NewBuild();
    NewBuild(const NewBuild&) = delete;
    NewBuild& operator=(const NewBuild&) = delete;

    pid_t pid() const { return _pid; }
    // -1 without one (an old kernel): stops then go by its pid.
    int pidfd() const { return _pidfd; }
    bool followed() const { return _followed; }

    // The new build may take the terminal now: call once this process has
    // let go of all it kept. False, with nothing handed over, when it has
    // ended already (it was reaped and `ended` called).
    bool handOver();

    // Waits until the new build has ended and gives its wait status (the
    // watch ends first: an end from now on is no end while waiting); false
    // when it is no child of this process to wait for.
    bool waitForEnd(int& status);
    // Its wait status once it has ended while it waited, else nothing.
    std::optional<int> endedStatus() const;

private:
    // Ends the reaper's watch (at the hand-over, at the end): its end from
    // now on is no end while waiting. False when it has ended already.
    bool endWatch();

    const pid_t _pid;
    const int _pidfd;
    std::unique_ptr<HandOverPipe> _pipe;
    const bool _followed;
    // Null without a pidfd, or once the reaper cannot watch.
    std::shared_ptr<ChildRecord> _record;
    mutable std::mutex _mutex;
    std::optional<int> _status;
    bool _watchEnded = false;
};

// Reaps the child of `pidfd` and gives its wait status; nothing when it
// has not ended (unless `wait`, which waits for it) or is no child of this
// process (errno set).
std::optional<int> reapThrough(int pidfd, bool wait);

// How a build's end reads, as a shell reports it: its exit code, or 128 + N
// after signal N.
int exitCodeOf(int status);
// "ended with exit code 3", "was ended by signal 9 (SIGKILL)".
std::string endOf(int status);

// Whether this process follows the update it starts (step 3).
bool followsItsUpdate(bool waitUpdate);
// A supervisor that started this process, as it tells its children
// (supervisord's SUPERVISOR_ENABLED, systemd's INVOCATION_ID), or "".
std::string supervisorName();

// What the new build found in its environment.
struct HandOverFrom {
    pid_t pid = 0;
    int fd = -1;  // -1: a build of the older kind started this one
    bool followed = false;
    // Started again in place: nothing to wait for, nothing to take.
    bool inPlace = false;
    // Started again in place once the configuration's server answered.
    bool answered = false;
    // The installation's program folder, "" when none was passed on.
    std::string installationFolder;
    // When the build that started this one started (the system's ticks
    // since boot), 0 when not told: with its pid it names that process.
    unsigned long long followerStarted = 0;
    // The process that follows this build: the run's follower when the
    // record names it, else the build that started this one (also when 0).
    pid_t followerPid = 0;
    // This build's end of the channel to the run's follower, -1 without.
    int channelFd = -1;
};

// Reads and removes the variable (so that no process this build starts
// inherits it), closes the program's descriptor it names and keeps the read
// end out of the processes this build starts; nothing when this start is no
// update's. A descriptor that is no pipe's read end (the variable set by
// hand) counts as none: `why` says so.
std::optional<HandOverFrom> takeHandOverFromEnvironment(std::string* why);

// Whether this build is an update's new build that its old build follows.
bool thisBuildIsFollowed();
// The build number this build was started as by an update, or 0.
int32_t buildStartedAs();

// A followed new build, before it waits: ends with its follower from now on.
// False when the follower is gone already: the new build must not start.
bool endWithFollower(const HandOverFrom& from);

// Waits for the old build's end of file, however long it runs; false when
// `stopped` turned true first (looked at every tenth of a second). The
// descriptor is closed either way. True at once without a pipe.
bool waitForHandOver(HandOverFrom& from, const std::function<bool()>& stopped);

// Starts this program again in place (/proc/self/exe, `argv`) with the stop
// signals blocked from before `stopCame` is asked to the exec, the record
// telling the new image what this one was told, and `installationFolder`
// ("" for the program's own) and `answered`. Returns only when the restart
// is given up: a stop came (true, the signal taken by its handler), or the
// exec failed (false, errno set).
bool execInPlace(char** argv, const std::string& installationFolder, bool answered,
                 const std::function<bool()>& stopCame);
// Whether this image was started again in place once the configuration's
// server answered.
bool startedAgainOnAnswer();
// Where an operator's stop goes, asked first by each stop signal's handler.
// Async-signal-safe.
enum class StopRoute {
    Own,          // this process's stop
    HeldForExec,  // sent to the thread that restarts in place, pending there
    SentOn,       // sent on to the followed new build
};
// `ends` is whether the stop ends this process (false for a SIGINT while
// quits end nothing): only such a stop is kept for the new build started
// and not yet followed, and for the restart in place (stopCameForRestart).
StopRoute routeStop(int signal, bool ends);
// Step 3: from now on the stops go to `build`, the kept one at once. Called
// once the hand-over is done.
void followStops(const NewBuild& build);
// The same for a build this process knows by its pid and pidfd alone (the
// run's follower's, one that a build between started).
void followStops(pid_t pid, int pidfd);
// The followed build has been reaped: stops are this process's own again.
void endFollowingStops();
// The stops sent on since the last call, one bit (1 << signal) each; the
// notice (async-signal-safe) is called as each is sent.
unsigned takeStopsSentOn();
void setStopSentNotice(void (*notice)() noexcept);
// Whether a stop that ends this process has come since the run began to
// end (markRunEnding): the restart in place is then given up.
void markRunEnding();
bool stopCameForRestart();
// At the start of the process, once the stop handlers are in place: a stop
// held pending across a restart in place is taken now.
void releaseHeldStops();

// The run's follower's end of the channel its followed builds share, -1
// before it started one.
int runFollowerChannel();
// This build's end of the channel to the run's follower, -1 when none
// follows it so (it was followed by an older build, or by none).
int channelToRunFollower();
// The run's follower as this build was told: its pid, 0 without a channel.
pid_t runFollowerPid();

// First thing in the process: its name (what `ps -C`, `pgrep -x` and
// `killall` match) becomes its program's file name. A build started from
// its checked descriptor would be named "4", one started again in place
// "exe".
void nameAfterProgram();

}  // namespace engine::process
