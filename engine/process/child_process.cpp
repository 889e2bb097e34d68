#include "engine/process/child_process.h"

#include <signal.h>
#include <sys/wait.h>
// glibc 2.36's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <cstring>

#include "engine/core/log.h"
#include "engine/process/child_reaper.h"
#include "engine/process/child_record.h"
#include "engine/process/spawn_in_group.h"

namespace engine::process {
namespace {

// A child that cannot be watched is not left to run unseen: it is ended and
// reaped at once (it has had no time to do anything worth keeping).
void endUnwatched(pid_t pid) {
    killpg(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    const SpawnOutcome outcome = spawnInNewGroup(argv);
    if (outcome.pid < 0) {
        _startError = outcome.error;
        log::errorFormatted("process: can't start %s: %s", argv.empty() ? "(nothing)" : argv[0].c_str(),
                            std::strerror(outcome.error));
        return;
    }
    // Taken while the child is still unreaped, so the id can only be this child's.
    const int pidfd = pidfd_open(outcome.pid, 0);
    if (pidfd < 0) {
        _startError = errno;
        endUnwatched(outcome.pid);
        log::errorFormatted("process: can't watch the started process: %s", std::strerror(_startError));
        return;
    }
    auto record = std::make_shared<ChildRecord>(outcome.pid, pidfd);
    if (!ChildReaper::instance().watch(record)) {
        _startError = EAGAIN;
        endUnwatched(outcome.pid);
        log::error("process: can't watch the started process: no reaper");
        return;
    }
    _record = std::move(record);
}

ChildProcess::~ChildProcess() = default;

pid_t ChildProcess::id() const { return _record ? _record->pid() : -1; }

std::optional<int> ChildProcess::exitStatus() {
    if (!_record)
        return std::nullopt;
    return _record->exitStatus();
}

bool ChildProcess::signalGroup(int signal) { return _record && _record->signalGroup(signal); }

bool ChildProcess::endGroup(int first, std::chrono::steady_clock::duration grace) {
    if (!_record)
        return false;
    const bool sent = _record->endGroup(first, grace);
    ChildReaper::instance().wake();
    return sent;
}

}  // namespace engine::process
