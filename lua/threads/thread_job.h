#pragma once
// A script thread as its callers see it (the front object): the script at
// one path runs in an operating-system thread and a script world of its
// own, and takes the queries that send queues, oldest first. Nothing here
// blocks but the stop, which waits a bounded time for the thread to end.
//
// Always held by std::shared_ptr: by the registry (thread_registry.h) while
// its thread runs the script, and by every Lua object of it. The last
// reference stops the job; dropped on the job's own thread, it lets the
// thread end by itself instead of waiting for itself.
//
// Locks, where two are held, in this order: the front mutex (held by stop
// across the wait), the queue mutex, a query's mutex. None is held while the
// thread's script runs, and none while a job calls into the registry.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "lua/threads/thread_job_query.h"

namespace lua::threads {

class ThreadJobImp;

// Thrown into a script thread's script when its job stops (it leaves the
// script as a Lua error that is not reported).
class ThrowStopScript : public std::exception {
public:
    const char* what() const noexcept override;
};

// The error of a script thread that cannot start, the caller's at its call:
// "script thread <path> refused: <reason>".
std::runtime_error refusedStart(const std::string& path, const std::string& reason);

class ThreadJob : public std::enable_shared_from_this<ThreadJob> {
public:
    // Script threads that may run at once, those left to end by themselves
    // included: far below what a process holds, with each thread's stack,
    // its world and the allocator's room for it, so that the process keeps
    // memory to go on when scripts ask for more.
    static constexpr int kLimit = 32;
    // Each script thread's stack. What a script nests on it is bounded: Lua
    // refuses more than 200 levels of native calls (LUAI_MAXCCALLS) and the
    // host's encoders more than 200 levels of tables; the deepest of both at
    // once needs some 1.1 MiB in a build with AddressSanitizer, whose frames
    // are the largest.
    static constexpr size_t kStackBytes = size_t{2} << 20;

    // A running job for the script path (absolute, ending in ".lua") that
    // runs `chunk`, the script's text or its compiled chunk
    // (thread_script.h), as that script: its thread started and its world
    // made before this returns (no script of it has run). The registry's
    // getOsThread is the way to one. Refused, by refusedStart's error, when
    // kLimit script threads already run, when the system starts no thread,
    // or when the thread cannot make its world; nothing then runs.
    static std::shared_ptr<ThreadJob> start(std::string path, std::string chunk);
    ~ThreadJob();
    ThreadJob(const ThreadJob&) = delete;
    ThreadJob& operator=(const ThreadJob&) = delete;

    const std::string& path() const { return _path; }
    // Unique in the process: tells a job from a later one at the same path.
    uint64_t id() const { return _id; }

    // A new query, queued while the job runs; a job that is stopping, stopped
    // or finished (its script returned) refuses it: the query comes back
    // failed, without an argument.
    std::shared_ptr<ThreadJobQuery> send(std::string bytes);
    // The oldest queued query, taken off the queue; null when none is queued.
    // Taken by a script thread's script, it fails when that run of the
    // script ends (it raised or returned) without answering it.
    std::shared_ptr<ThreadJobQuery> receive();

    // Asks the script to end (it notices at its next oxy.sleep, or within a
    // few thousand Lua instructions) and waits for its thread up to the stop
    // wait; a thread that has not ended by then (a script stuck in a native
    // call) is logged and left to end by itself, and the registry forgets
    // the job. Queries still queued fail, and so does a query its script
    // took and had not answered once that run ends. Does nothing on a
    // stopped job.
    void stop();
    // The first half of stop(), which never waits: the script is asked to
    // end and woken from its oxy.sleep and from its pause between runs (the
    // host's stop step; the release's stop() then waits for it).
    void requestStop();
    // Whether the script is over (returned, or stopped): its queue refuses
    // every query, though its thread may still be on its last steps.
    bool finished() const;

    // The job of the script thread that calls; null on any other thread.
    static std::shared_ptr<ThreadJob> current();

    // Script threads whose body has not ended yet, those left to end by
    // themselves included.
    static int running();

    // How long a stop waits for a thread to end; 2 s unless changed.
    static void setStopWait(std::chrono::milliseconds wait);
    static std::chrono::milliseconds stopWait();
    // How long a script that fails again and again with the same error
    // stays quiet between two lines that count its failures; a minute
    // unless changed (for threads started after the change).
    static void setRepeatQuiet(std::chrono::milliseconds quiet);
    static std::chrono::milliseconds repeatQuiet();

    struct PassKey {
        explicit PassKey() = default;
    };
    ThreadJob(PassKey, std::string path);

private:
    std::shared_ptr<ThreadJobImp> imp() const;

    const std::string _path;
    const uint64_t _id;
    std::mutex _mutex;               // held by stop for its whole run
    mutable std::mutex _impMutex;    // guards only the pointer below
    std::shared_ptr<ThreadJobImp> _imp;  // null once stopped
};

}  // namespace lua::threads
