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
    if (_ended || _handedOff)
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
            _noticeDue = static_cast<bool>(_notice);
        }
        return;
    }
    if (info.si_pid == 0)
        return;  // still running
    _ended = true;
    _status = statusOf(info);
    _waitStatus = info.si_code == CLD_EXITED ? (info.si_status & 0xff) << 8
                                             : (info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
    _noticeDue = static_cast<bool>(_notice);
}

void ChildRecord::noticeIfDue() {
    std::function<void(int)> notice;
    int status = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_noticeDue)
            return;
        _noticeDue = false;
        notice = std::move(_notice);
        status = _waitStatus;
    }
    notice(status);
}

std::optional<int> ChildRecord::waitStatus() {
    std::optional<int> status;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        reapIfEnded();
        if (_ended)
            status = _waitStatus;
    }
    noticeIfDue();
    return status;
}

void ChildRecord::setEndNotice(std::function<void(int waitStatus)> notice) {
    std::lock_guard<std::mutex> lock(_mutex);
    _notice = std::move(notice);
}

bool ChildRecord::handOff() {
    bool handed = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        reapIfEnded();
        if (!_ended) {
            _handedOff = true;
            _notice = nullptr;
            handed = true;
        }
    }
    noticeIfDue();
    return handed;
}

bool ChildRecord::handedOff() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _handedOff;
}

std::optional<int> ChildRecord::exitStatus() {
    std::optional<int> status;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        reapIfEnded();
        if (_ended)
            status = _status;
    }
    noticeIfDue();
    return status;
}

bool ChildRecord::ended() {
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        reapIfEnded();
        ended = _ended;
    }
    noticeIfDue();
    return ended;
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
