#pragma once
// A started child process as its owner sees it: its id, its exit status
// polled without waiting, a signal to its whole process group, and the end
// of that group.
// Dropping the handle neither signals nor waits for the child: it keeps
// running, and the reaper (child_reaper.h) reaps it when it ends, so no
// zombie is left behind and no other child of the host is ever reaped in
// its place.
//
// A handle may be used from one thread at a time; the reaper works beside it.
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::process {

class ChildRecord;

class ChildProcess {
public:
    // Starts argv[0] (a path) with argv (spawn_in_group.h). When the start
    // fails, the handle never started: id() is -1, exitStatus() is nothing,
    // signalGroup() does nothing, and startError() tells why; an error
    // line is logged.
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return _record != nullptr; }
    int startError() const { return _startError; }
    pid_t id() const;

    // Nothing while the child runs (and for a child that never started);
    // once it has ended, its status (child_record.h), the same at every call.
    std::optional<int> exitStatus();

    // Sends `signal` to the child's process group, so that the shell and
    // everything it started receive it; only while the child has not been
    // reaped. True when it was sent.
    bool signalGroup(int signal);

    // Ends the child's whole process group however early it comes: `first`
    // now, SIGKILL to what is left once the child has ended or `grace` has
    // passed (child_record.h). Never waits: the reaper keeps the deadline.
    // True when the first signal was sent.
    bool endGroup(int first, std::chrono::steady_clock::duration grace);

private:
    std::shared_ptr<ChildRecord> _record;
    int _startError = 0;
};

}  // namespace engine::process
