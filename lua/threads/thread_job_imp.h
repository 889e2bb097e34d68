#pragma once
// The running part of a script thread, shared by its front object and by the
// thread itself, so that a stop that gives up waiting can release its side
// while the thread still runs, and send never meets a released queue.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lua/threads/stack_sized_thread.h"
#include "lua/threads/thread_job_query.h"

namespace lua::threads {

class ThreadJob;
class ThreadJobImp;

// The running part of the script thread that runs on this thread; null
// elsewhere. A plain pointer: a thread-local with a destructor would have
// the C library register it at the thread's first use, and a registration
// that finds no memory ends the process.
extern thread_local ThreadJobImp* currentThreadJob;

class ThreadJobImp {
public:
    ThreadJobImp(std::weak_ptr<ThreadJob> owner, std::string path, uint64_t id, std::string chunk)
        : owner(std::move(owner)), path(std::move(path)), id(id), chunk(std::move(chunk)) {}

    // A new query of the argument, queued while alive; null (nothing
    // queued) otherwise.
    std::shared_ptr<ThreadJobQuery> enqueue(std::string argument);
    std::shared_ptr<ThreadJobQuery> dequeue();
    // Clears alive and fails every queued query, as one step against enqueue.
    void endQueue();
    // Whether endQueue has run: the script is over and takes nothing more.
    bool queueEnded();

    // Clears alive, arms the stop check of the script's world and wakes the
    // thread from its pause between runs.
    void requestStop();
    // True once the thread body has ended, within `wait`.
    bool waitEnded(std::chrono::milliseconds wait);

    // The thread body (thread_body.cpp); `self` keeps this alive to its end.
    static void execute(std::shared_ptr<ThreadJobImp> self);
    // The thread's entry: takes over the std::shared_ptr<ThreadJobImp>
    // allocated for it and runs execute.
    static void* enter(void* self);

    // The thread tells its starter whether it has its world: null once it
    // has, the reason when it could not make it (copied, nothing allocated).
    // True when the start was still waiting for the word (a later call
    // changes nothing).
    bool reportStart(const char* failure);
    // Waits for the thread's word: "" once it runs, else why it could not.
    std::string waitStart();
    // Whether the start failed: the job was never handed out nor registered.
    bool startFailed();

    StackSizedThread thread;
    const std::weak_ptr<ThreadJob> owner;
    const std::string path;
    const uint64_t id;
    // What the thread runs as the script `path`, at every run: found and
    // compiled before the thread started, it is never looked for again.
    const std::string chunk;
    // Set before the thread starts; cleared once, by a stop or by the end of
    // the script. Read without a lock by the script's stop checks.
    std::atomic<bool> alive{true};
    // The script's own stop (base::script_stop::watchOwnStop), set and
    // called on the thread alone; the job's stop arms it by its address. A
    // member, so that finalisers run while the world closes still reach it.
    std::function<bool()> scriptStopped;

    // The queries this thread's script took in its current run, from any
    // job's queue; used on this thread alone. Nothing but that run could
    // answer them, so its end fails those it left unanswered.
    void noteTaken(const std::shared_ptr<ThreadJobQuery>& query);
    void failTakenQueries();

    // Sleeps up to `pause`, or until a stop.
    void pauseUnlessStopped(std::chrono::milliseconds pause);
    void markEnded();
    // The very last step of the body.
    static void noteBodyEnded();

private:
    // Held weakly: a query nobody holds any more needs no answer. Pruned of
    // those when it has doubled, so a run that serves for ever keeps only
    // what it has not answered.
    static constexpr size_t kFirstPrune = 16;
    std::vector<std::weak_ptr<ThreadJobQuery>> _taken;
    size_t _pruneAt = kFirstPrune;

    std::mutex _queueMutex;
    std::deque<std::shared_ptr<ThreadJobQuery>> _queue;
    bool _queueEnded = false;
    std::mutex _stateMutex;
    std::condition_variable _stateChanged;
    bool _ended = false;
    enum class Start { Waiting, Running, Failed };
    Start _start = Start::Waiting;
    char _startFailure[256] = {};
};

}  // namespace lua::threads
