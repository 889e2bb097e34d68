#include "app/host_update_hand_over.h"

#include <signal.h>
#include <errno.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "app/host_stop_signal.h"
#include "base/logging.h"
#include "base/script_stop.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/process/update_hand_over.h"
#include "net/update/updater_service.h"
#include "script/cookie_store.h"

namespace host {
namespace {

bool& byUpdate() {
    static bool started = false;
    return started;
}

std::string named(const vek::StartedBuild& build) {
    return "build " + std::to_string(build.build()) + " (pid " + std::to_string(build.pid()) + ")";
}

// Its end, as a shell reports it.
int exitCodeOf(const vek::StartedBuild& build, int status) {
    if (WIFEXITED(status)) {
        LOG_INFO << "update: " << named(build) << " ended with exit code " << WEXITSTATUS(status)
                 << "; this process ends with it";
        return WEXITSTATUS(status);
    }
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    const char* abbreviation = sigabbrev_np(signal);
    LOG_WARN << "update: " << named(build) << " was ended by signal " << signal << " (SIG"
             << (abbreviation ? abbreviation : "?") << "); this process ends with exit code " << 128 + signal;
    return 128 + signal;
}

// A followed build ends with the process that follows it (its parent): a
// follower that is killed (kill -9 of the supervised process) sends it
// SIGTERM, so that it never runs on outside the supervisor. A follower gone
// already is such an end too. Nothing for a build that a wrapper started.
void endWithFollower(pid_t follower) {
    if (::getppid() != follower)
        return;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != follower)
        ::kill(::getpid(), SIGTERM);
}

}  // namespace

int handOverToUpdate(int exitCode) {
    const std::shared_ptr<vek::StartedBuild> build = vek::UpdaterService::startedBuild();
    if (!build)
        return exitCode;
    // The release has saved what was booked; the new build takes the
    // accounting memory and the single-instance lock once both are free.
    if (const std::shared_ptr<script::VekCookie> cookie = script::VekCookie::instance())
        cookie->letGoOfLock();
    engine::file::letGoOfDataFolder();
    script::VekCookie::setInstance(nullptr);
    build->handOver();
    if (!build->followed()) {
        LOG_INFO << "update: this process has let go of the terminal for " << named(*build);
        return exitCode;
    }
    LOG_INFO << "update: this process has let go of the terminal for " << named(*build)
             << " and ends when it ends, with its exit code; SIGTERM, SIGHUP and SIGINT are passed on to it";
    passStopsOn(build->pid(), named(*build));
    int status = 0;
    if (!build->waitForEnd(status)) {
        const int error = errno;
        LOG_ERROR << "update: " << named(*build) << " cannot be followed: " << strerror(error);
        return 255;
    }
    return exitCodeOf(*build, status);
}

void awaitUpdateHandOver() {
    std::string why;
    std::optional<engine::process::HandOverFrom> from = engine::process::takeHandOverFromEnvironment(&why);
    if (!why.empty())
        LOG_WARN << "update: " << why;
    if (!from)
        return;
    byUpdate() = true;
    if (from->fd < 0)
        return;
    if (from->followed)
        endWithFollower(from->pid);
    LOG_INFO << "update: waiting for the build that started this one (pid " << from->pid
             << ") to let go of the terminal";
    if (!engine::process::waitForHandOver(*from, [] { return base::script_stop::requested(); }))
        throw std::runtime_error("update: stopped while waiting for the build that started this one");
    LOG_INFO << "update: the build that started this one (pid " << from->pid << ") has let go of the terminal";
}

bool startedByUpdate() { return byUpdate(); }

bool updateWasStarted() { return vek::UpdaterService::startedBuild() != nullptr; }

}  // namespace host
