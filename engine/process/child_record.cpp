#include "engine/process/child_record.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace engine::process {
namespace {

// An exit code as it was given; a signal as its number, plus 128 when a
// core image was written.
int statusOf(const siginfo_t& info) { return info.si_code == CLD_DUMPED ? info.si_status + 128 : info.si_status; }

}  // namespace

ChildRecord::ChildRecord(pid_t pid, int pidfd) : _pid(pid), _pidfd(pidfd) {}

ChildRecord::~ChildRecord() {
    if (_pidfd >= 0)
        close(_pidfd);
}

void ChildRecord::reapIfEnded() {
    if (_ended)
        return;
    siginfo_t info{};
    // Through the pidfd: it can only ever reap this child, never another
    // child of the host that happens to get the same id later.
    int result;
    do {
        result = waitid(P_PIDFD, static_cast<id_t>(_pidfd), &info, WEXITED | WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        // ECHILD: someone else reaped it (a wait for any child elsewhere in
        // the process). It has ended; its status is lost.
        if (errno == ECHILD) {
            _ended = true;
            _status = 0;
        }
        return;
    }
    if (info.si_pid == 0)
        return;  // still running
    _ended = true;
    _status = statusOf(info);
}

std::optional<int> ChildRecord::exitStatus() {
    std::lock_guard<std::mutex> lock(_mutex);
    reapIfEnded();
    if (!_ended)
        return std::nullopt;
    return _status;
}

bool ChildRecord::ended() {
    std::lock_guard<std::mutex> lock(_mutex);
    reapIfEnded();
    return _ended;
}

bool ChildRecord::signalGroup(int signal) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Not reaped, so the id is still this child's and names its group.
    if (_ended)
        return false;
    return killpg(_pid, signal) == 0;
}

}  // namespace engine::process
