#pragma once
// Reaps every started child once it ends, whether or not anyone polls it or
// still holds its handle. One thread for all children waits in poll() on
// their pidfds (a pidfd turns readable when its process ends) and on a wake
// descriptor for new children and for the stop; it reaps through the child's
// record, which keeps the status for a handle that polls later. It also
// keeps the deadlines of groups being ended (child_record.h), so that a
// kill escalates on time without blocking whoever asked for it.
//
// Why a thread and pidfds: without them a child whose handle is dropped
// before it ends stays a zombie for the host's whole life, and the usual
// ways out are worse: a SIGCHLD handler is process-wide and not the engine's
// to take, and a wait for any child would steal the exit of children that
// other parts of the host wait for themselves (the desktop opener, an
// update). A wait on a pidfd reaps exactly its own process.
#include <sys/types.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::process {

class ChildRecord;

class ChildReaper {
public:
    // The process-wide reaper; its thread starts with the first watched child
    // and is stopped and joined when the process exits.
    static ChildReaper& instance();

    ChildReaper();
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    // Keeps the record until its child has been reaped. False when the
    // reaper cannot watch (no wake descriptor, no thread).
    bool watch(std::shared_ptr<ChildRecord> record);

    // Children watched and not yet reaped.
    size_t watchedCount() const;
    // Whether the child of that id is watched and not yet reaped.
    bool watches(pid_t pid) const;

    // Makes the thread look at its records again: one has a new deadline
    // for ending its group (ChildRecord::endGroup), which the thread keeps
    // without anyone polling the child.
    void wake();

private:
    void run();

    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<ChildRecord>> _records;
    int _wakeFd = -1;
    bool _stopping = false;
    std::thread _thread;
};

}  // namespace engine::process
