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

int waitThroughPidfd(int pidfd, siginfo_t& info, int options) {
    int result;
    do {
        result = waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, options);
    } while (result < 0 && errno == EINTR);
    return result;
}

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
    // A group being ended loses what is left of it before the child is
    // reaped: its unreaped child still holds the id, so the group's id can
    // name no other process yet.
    if (_endingGroup && waitThroughPidfd(_pidfd, info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
        killpg(_pid, SIGKILL);
    info = siginfo_t{};
    // Through the pidfd: it can only ever reap this child, never another
    // child of the host that happens to get the same id later.
    const int result = waitThroughPidfd(_pidfd, info, WEXITED | WNOHANG);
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

bool ChildRecord::endGroup(int first, std::chrono::steady_clock::duration grace) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_ended)
        return false;
    _endingGroup = true;
    if (!_killDeadline)
        _killDeadline = std::chrono::steady_clock::now() + grace;
    return killpg(_pid, first) == 0;
}

std::optional<std::chrono::steady_clock::time_point> ChildRecord::escalateIfDue(
    std::chrono::steady_clock::time_point now) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_ended || !_killDeadline)
        return std::nullopt;
    if (now < *_killDeadline)
        return _killDeadline;
    killpg(_pid, SIGKILL);
    _killDeadline.reset();
    return std::nullopt;
}

}  // namespace engine::process
