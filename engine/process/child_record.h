#pragma once
// What the host knows of one started child: its id, a pidfd that refers to
// exactly this process, and, once it has ended, its exit status. The child is
// reaped at most once, under the record's mutex, by whoever notices its end
// first (a poll of its owner or the reaper thread); the status is kept from
// then on and reported as often as asked.
//
// The id names this child only until it is reaped: from then on the system
// may give it to any new process. So every signal is sent under the same
// mutex and only while the child is not yet reaped, and no wait ever names
// the id again.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace engine::process {

class ChildRecord {
public:
    // Takes over the pidfd (closed by the destructor).
    ChildRecord(pid_t pid, int pidfd);
    ~ChildRecord();
    ChildRecord(const ChildRecord&) = delete;
    ChildRecord& operator=(const ChildRecord&) = delete;

    pid_t pid() const { return _pid; }
    int pidfd() const { return _pidfd; }

    // The exit status when the child has ended (reaping it now if it has
    // ended since the last look), else nothing. Never waits. A child that
    // exited with code n gives n; one ended by signal s gives s, plus 128
    // when it left a core image.
    std::optional<int> exitStatus();
    // True once reaped.
    bool ended();
    // The wait status as waitpid gives it once the child has ended (reaping
    // it now if it has ended since), else nothing. -1 when another waiter
    // reaped it first and its status is lost.
    std::optional<int> waitStatus();

    // Called once with the wait status by whoever reaps the child (the
    // reaper's thread, mostly), after the record's mutex is let go.
    void setEndNotice(std::function<void(int waitStatus)> notice);
    // From now on the record reaps nothing and says nothing: its child is
    // reaped by whoever took it over (through its pidfd, which stays open
    // with the record). False, with nothing handed off, when the child has
    // ended already (and its notice was or is being called).
    bool handOff();
    // Whether the record was handed off: the reaper watches it no more.
    bool handedOff();

    // Sends the signal to the child's process group while the child is not
    // yet reaped; true when it was sent.
    bool signalGroup(int signal);

    // Ends the child's process group: sends `first` to the group now, and
    // SIGKILL to what is left of it once the child itself has ended (just
    // before it is reaped: until then its id still names the group) or, if
    // it has not ended by then, at `now + grace` (escalateIfDue). A signal
    // can miss a program: one that reaches a shell while it starts its
    // command is taken by the shell's handler and lost at the exec. True
    // when the first signal was sent.
    bool endGroup(int first, std::chrono::steady_clock::duration grace);
    // When the grace of endGroup is over and the child still runs: SIGKILL to
    // its group. Returns when to look again, or nothing when nothing is due.
    std::optional<std::chrono::steady_clock::time_point> escalateIfDue(std::chrono::steady_clock::time_point now);

private:
    // With _mutex held.
    void reapIfEnded();
    // Without it: calls the end notice once the child was reaped.
    void noticeIfDue();

    const pid_t _pid;
    const int _pidfd;
    std::mutex _mutex;
    bool _ended = false;
    int _status = 0;
    int _waitStatus = -1;
    bool _handedOff = false;
    std::function<void(int)> _notice;
    bool _noticeDue = false;
    // Set by endGroup: the group is killed whole, at the latest by the deadline.
    bool _endingGroup = false;
    std::optional<std::chrono::steady_clock::time_point> _killDeadline;
};

}  // namespace engine::process
