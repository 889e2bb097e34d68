#include "app/host_update_hand_over.h"

#include <errno.h>
#include <string.h>
#include <sys/wait.h>

#include <stdexcept>
#include <string>

#include "app/host_stop_signal.h"
#include "base/logging.h"
#include "base/script_stop.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/process/run_follower.h"
#include "engine/process/update_hand_over.h"
#include "net/update/updater_service.h"
#include "script/cookie_store.h"

namespace host {
namespace {

// -1, as after an error: a supervisor starts the terminal again.
constexpr int kNewBuildLostExitCode = 255;

bool& byUpdate() {
    static bool started = false;
    return started;
}

// The hand-over's record, taken first of the start, and what was wrong with it.
struct Record {
    std::optional<engine::process::HandOverFrom> from;
    std::string why;
};

Record& record() {
    static Record taken;
    return taken;
}

std::string named(int32_t build, pid_t pid) {
    return "build " + std::to_string(build) + " (pid " + std::to_string(pid) + ")";
}

std::string named(const vek::StartedBuild& build) { return named(build.build(), build.pid()); }

std::string named(const engine::process::RunBuild& build) { return named(build.build, build.pid); }

}  // namespace

int handOverToUpdate(int exitCode) {
    const std::shared_ptr<vek::StartedBuild> build = vek::UpdaterService::startedBuild();
    if (!build)
        return exitCode;
    engine::process::NewBuild& process = build->process();
    // The release has saved what was booked; the new build takes the
    // accounting memory and the single-instance lock once both are free.
    if (const std::shared_ptr<script::VekCookie> cookie = script::VekCookie::instance())
        cookie->letGoOfLock();
    engine::file::letGoOfDataFolder();
    script::VekCookie::setInstance(nullptr);
    // Died while it waited: reaped and said by the watch, and this process
    // ends as its own. An end that would say "stopped on purpose" (0: the
    // game's own end, made for the hand-over) is no such end: the cabinet
    // would stay dark, so it ends as a fault that a supervisor restarts.
    if (!process.handOver()) {
        namespace stop = base::script_stop;
        const bool operatorsStop = stop::requested() && stop::cause() != stop::Cause::ScriptExit;
        if (exitCode != 0 || operatorsStop)
            return exitCode;
        LOG_ERROR << "update: " << named(*build) << " ended while it waited for the hand-over: this process ends "
                  << "with exit code " << kNewBuildLostExitCode << " in place of 0, so that the terminal is started "
                  << "again";
        return kNewBuildLostExitCode;
    }
    if (!build->followed()) {
        LOG_INFO << "update: this process has let go of the terminal for " << named(*build);
        return exitCode;
    }
    if (engine::process::channelToRunFollower() >= 0) {
        // A build between: the run's follower follows the new build in its
        // place, and this process ends without holding anything of it.
        passStopsOn(process, named(*build));
        const pid_t follower = engine::process::runFollowerPid();
        if (engine::process::passToRunFollower(process))
            LOG_INFO << "update: this process has let go of the terminal for " << named(*build)
                     << ", which the run's follower (pid " << follower << ") follows in its place: this process ends";
        else
            LOG_WARN << "update: this process has let go of the terminal for " << named(*build)
                     << ", but the run's follower (pid " << follower << ") did not say it follows it: this process ends";
        return 0;
    }
    LOG_INFO << "update: this process has let go of the terminal for " << named(*build)
             << " and ends when it ends, with its exit code; SIGTERM, SIGHUP and SIGINT are passed on to it";
    passStopsOn(process, named(*build));
    // The build the stops go to, and whose end is this process's.
    std::string followed = named(*build);
    engine::process::RunNotices notices;
    notices.following = [&followed](const engine::process::RunBuild& now, const engine::process::RunBuild& before,
                           bool beforeEnded, int endStatus) {
        followed = named(now);
        passStopsOnTo(followed);
        if (beforeEnded)
            LOG_WARN << "update: " << named(before) << " " << engine::process::endOf(endStatus) << "; " << named(now)
                     << ", which it started, has the terminal: this process follows it";
        else
            LOG_INFO << "update: " << named(before) << " has handed the terminal over to " << named(now)
                     << ", which this process follows in its place; SIGTERM, SIGHUP and SIGINT are passed on to it";
    };
    notices.endedBetween = [](const engine::process::RunBuild& between, int endStatus) {
        LOG_INFO << "update: " << named(between) << ", which handed the terminal over, "
                 << engine::process::endOf(endStatus);
    };
    const std::optional<int> ended = engine::process::followRun(process, build->build(), notices);
    engine::process::endFollowingStops();
    const bool reaped = ended.has_value();
    const int status = ended.value_or(0);
    if (!reaped) {
        const int error = errno;
        LOG_ERROR << "update: " << followed << " cannot be followed: " << strerror(error);
        return 255;
    }
    const int code = engine::process::exitCodeOf(status);
    if (WIFEXITED(status))
        LOG_INFO << "update: " << followed << " " << engine::process::endOf(status)
                 << "; this process ends with it";
    else
        LOG_WARN << "update: " << followed << " " << engine::process::endOf(status)
                 << "; this process ends with exit code " << code;
    return code;
}

std::string takeHandOverRecord() {
    Record& taken = record();
    taken.from = engine::process::takeHandOverFromEnvironment(&taken.why);
    return taken.from ? taken.from->installationFolder : std::string();
}

void awaitUpdateHandOver() {
    std::optional<engine::process::HandOverFrom>& from = record().from;
    if (!record().why.empty())
        LOG_WARN << "update: " << record().why;
    if (!from)
        return;
    // Started again in place: the hand-over was done by the image before.
    // A build followed by the run's follower, no parent of it, watches it
    // again: the image before's watch went with it.
    if (from->inPlace) {
        if (from->followed && from->channelFd >= 0 && !engine::process::endWithFollower(*from))
            throw FollowerGone("update: the run's follower (pid " + std::to_string(from->followerPid) +
                               ") is gone: this build does not start again, so that it never runs outside its "
                               "supervisor");
        return;
    }
    byUpdate() = true;
    if (from->fd < 0)
        return;
    if (!engine::process::endWithFollower(*from))
        throw FollowerGone("update: the build that started this one (pid " + std::to_string(from->pid) +
                           ") and was to follow it is gone: this build does not start, so that it never runs "
                           "outside its supervisor");
    LOG_INFO << "update: waiting for the build that started this one (pid " << from->pid
             << ") to let go of the terminal";
    if (!engine::process::waitForHandOver(*from, [] { return base::script_stop::requested(); }))
        throw std::runtime_error("update: stopped while waiting for the build that started this one");
    LOG_INFO << "update: the build that started this one (pid " << from->pid << ") has let go of the terminal";
}

bool startedByUpdate() { return byUpdate(); }

bool updateWasStarted() { return vek::UpdaterService::startedBuild() != nullptr; }

}  // namespace host
