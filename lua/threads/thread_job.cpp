/*
 * Takes a script thread from its start to its end and passes queries to it. start reserves a
 * place, launches the thread and blocks until the body reports through reportStart; from then on
 * the body gives the place back. The front object and the body share one ThreadJobImp, where
 * _queueMutex guards the queue and _stateMutex with _stateChanged carries the news of start, stop
 * and end. A stop clears alive, wakes the thread, waits for _ended and then joins or detaches.
 */
#include "lua/threads/thread_job.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "base/logging.h"
#include "base/script_stop.h"
#include "lua/threads/thread_job_imp.h"
#include "lua/threads/thread_registry.h"

namespace lua::threads {
namespace {

std::atomic<uint64_t> lastJobId{0};
std::atomic<int64_t> stopWaitMs{2000};
std::atomic<int64_t> repeatQuietMs{60000};
std::atomic<int> runningThreads{0};

// Takes one of the kLimit places of running script threads; false when
// none is left.
bool takePlace() {
    // A failed exchange reloads running, so the limit is tested against the fresh count. With 31
    // running, two callers cannot both take the last place: the loser reads 32 and is refused.
    int running = runningThreads.load();
    do {
        if (running >= ThreadJob::kLimit)
            return false;
    } while (!runningThreads.compare_exchange_weak(running, running + 1));
    return true;
}

}  // namespace

std::runtime_error refusedStart(const std::string& path, const std::string& reason) {
    return std::runtime_error("script thread " + path + " refused: " + reason);
}

thread_local ThreadJobImp* currentThreadJob = nullptr;

const char* ThrowStopScript::what() const noexcept { return base::script_stop::kOwnStopMessage; }

// The atomic pre-increment gives the first job id 1 and simultaneous starts different ids.
ThreadJob::ThreadJob(PassKey, std::string path) : _path(std::move(path)), _id(++lastJobId) {}

std::shared_ptr<ThreadJob> ThreadJob::start(std::string path, std::string chunk) {
    if (!takePlace())
        throw refusedStart(path, std::to_string(kLimit) + " script threads already run (the limit is " +
                                std::to_string(kLimit) + ")");
    // Until the thread runs, its place is this call's to give back.
    std::shared_ptr<ThreadJob> job;
    std::shared_ptr<ThreadJobImp> imp;
    int error = 0;
    try {
        job = std::make_shared<ThreadJob>(PassKey{}, path);
        // The job owns imp, but imp refers back to the job only weakly; two strong references
        // would keep both alive for ever.
        imp = std::make_shared<ThreadJobImp>(job, job->_path, job->_id, std::move(chunk));
        {
            // In place before the thread starts: its script reaches the job
            // at once (thisThread).
            std::lock_guard<std::mutex> lock(job->_impMutex);
            job->_imp = imp;
        }
        // The thread needs a reference of its own, on the heap because the entry takes a plain
        // pointer. Once the thread has started, enter owns and deletes it, so release only forgets
        // the pointer; on a refusal handed still frees it.
        auto handed = std::make_unique<std::shared_ptr<ThreadJobImp>>(imp);
        error = imp->thread.start(&ThreadJobImp::enter, handed.get(), kStackBytes);
        if (error == 0)
            handed.release();
    } catch (const std::bad_alloc&) {
        // Nothing after a successful thread start can throw here, so no body exists that would
        // give the place back as well.
        --runningThreads;
        if (imp)
            imp->alive = false;
        throw refusedStart(path, "out of memory");
    }
    if (error != 0) {
        --runningThreads;
        imp->alive = false;
        throw refusedStart(path, "the system starts no thread: " + std::system_category().message(error));
    }
    // Its world made, or not: a thread that could not has given back its
    // place and ends at once, without a script.
    const std::string failure = imp->waitStart();
    // The body has run by now and counts itself out in noteBodyEnded, so this path must not
    // decrement runningThreads again.
    if (!failure.empty()) {
        imp->thread.join();
        throw refusedStart(path, failure);
    }
    return job;
}

ThreadJob::~ThreadJob() { stop(); }

std::shared_ptr<ThreadJobImp> ThreadJob::imp() const {
    // The copy keeps the ThreadJobImp alive for the caller even if a stop resets _imp meanwhile.
    std::lock_guard<std::mutex> lock(_impMutex);
    return _imp;
}

std::shared_ptr<ThreadJobQuery> ThreadJob::send(std::string bytes) {
    const std::shared_ptr<ThreadJobImp> running = imp();
    std::shared_ptr<ThreadJobQuery> query = running ? running->enqueue(std::move(bytes)) : nullptr;
    if (!query) {
        query = std::make_shared<ThreadJobQuery>();
        query->fail();
    }
    return query;
}

std::shared_ptr<ThreadJobQuery> ThreadJob::receive() {
    const std::shared_ptr<ThreadJobImp> running = imp();
    std::shared_ptr<ThreadJobQuery> query = running ? running->dequeue() : nullptr;
    // The query is noted with the thread that takes it, which need not be this job's own. On a
    // thread without a job nothing is noted, and no end of a run fails it.
    if (query && currentThreadJob) {
        try {
            currentThreadJob->noteTaken(query);
        } catch (...) {
            // Off the queue and never handed to the script: nobody can
            // answer it.
            query->fail();
            throw;
        }
    }
    return query;
}

void ThreadJob::stop() {
    // A second stop waits here for the first, then finds _imp null and returns.
    std::lock_guard<std::mutex> lock(_mutex);
    const std::shared_ptr<ThreadJobImp> running = imp();
    if (!running)
        return;
    if (running->thread.joinable()) {
        running->requestStop();
        if (running->thread.isCalling()) {
            // The last reference went on the job's own thread, which is past
            // its script and ends right after.
            running->thread.detach();
        } else if (running->waitEnded(stopWait())) {
            // _ended is set near the end of the body, so this join waits only for its last few
            // steps.
            running->thread.join();
        } else {
            LOG_WARN << "thread stop script: " << _path << " did not end within " << stopWait().count()
                     << " ms; it is left to end by itself";
            // The body holds its own reference, so dropping _imp below does not take the
            // ThreadJobImp from under it.
            running->thread.detach();
            forgetThread(_path, _id);
        }
    }
    // A send that copied the pointer before the reset finds alive false in enqueue and gets a
    // failed query.
    running->endQueue();
    std::lock_guard<std::mutex> impLock(_impMutex);
    _imp.reset();
}

bool ThreadJob::finished() const {
    const std::shared_ptr<ThreadJobImp> running = imp();
    // requestStop alone does not make this true: it clears alive, while _queueEnded waits for
    // endQueue.
    return !running || running->queueEnded();
}

void ThreadJob::requestStop() {
    if (const std::shared_ptr<ThreadJobImp> running = imp())
        running->requestStop();
}

std::shared_ptr<ThreadJob> ThreadJob::current() {
    // While the job is being destroyed lock gives null, so its thread may get null here too.
    return currentThreadJob ? currentThreadJob->owner.lock() : nullptr;
}

int ThreadJob::running() { return runningThreads; }

// Static because the body has already dropped its reference: the ThreadJobImp may be gone.
void ThreadJobImp::noteBodyEnded() { --runningThreads; }

void ThreadJob::setStopWait(std::chrono::milliseconds wait) { stopWaitMs = wait.count(); }

std::chrono::milliseconds ThreadJob::stopWait() { return std::chrono::milliseconds(stopWaitMs.load()); }

void ThreadJob::setRepeatQuiet(std::chrono::milliseconds quiet) { repeatQuietMs = quiet.count(); }

std::chrono::milliseconds ThreadJob::repeatQuiet() { return std::chrono::milliseconds(repeatQuietMs.load()); }

std::shared_ptr<ThreadJobQuery> ThreadJobImp::enqueue(std::string argument) {
    std::lock_guard<std::mutex> lock(_queueMutex);
    // Tested under the mutex that endQueue holds, so a query is either refused here or already
    // queued when endQueue fails the rest.
    if (!alive)
        return nullptr;
    _queue.push_back(std::make_shared<ThreadJobQuery>(std::move(argument)));
    return _queue.back();
}

std::shared_ptr<ThreadJobQuery> ThreadJobImp::dequeue() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    if (_queue.empty())
        return nullptr;
    std::shared_ptr<ThreadJobQuery> query = std::move(_queue.front());
    _queue.pop_front();
    return query;
}

void ThreadJobImp::noteTaken(const std::shared_ptr<ThreadJobQuery>& query) {
    // With 16 noted, the next query triggers a prune. If 10 are still busy the next prune comes at
    // 20, if 3 are, at 16 again; doubling keeps the scans rare as the list grows.
    if (_taken.size() >= _pruneAt) {
        std::erase_if(_taken, [](const std::weak_ptr<ThreadJobQuery>& taken) {
            const std::shared_ptr<ThreadJobQuery> held = taken.lock();
            return !held || !held->busy();
        });
        _pruneAt = std::max(kFirstPrune, 2 * _taken.size());
    }
    _taken.push_back(query);
}

void ThreadJobImp::failTakenQueries() {
    for (const std::weak_ptr<ThreadJobQuery>& taken : _taken)
        if (const std::shared_ptr<ThreadJobQuery> held = taken.lock())
            held->fail();
    // Answered queries pass through fail unchanged, so the list needs no sorting out before it is
    // cleared.
    _taken.clear();
    _pruneAt = kFirstPrune;
}

void ThreadJobImp::endQueue() {
    // In place, allocating nothing: it runs at the end of every thread,
    // also of one whose start found no memory.
    std::lock_guard<std::mutex> lock(_queueMutex);
    alive = false;
    _queueEnded = true;
    for (const auto& query : _queue)
        query->fail();
    _queue.clear();
}

bool ThreadJobImp::queueEnded() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    return _queueEnded;
}

void ThreadJobImp::requestStop() {
    // Cleared before the check is armed and the thread woken, because scriptStopped and the pause
    // both decide by alive.
    alive = false;
    base::script_stop::armOwnStop(&scriptStopped);
    // Taking the mutex keeps the notification from falling between a sleeper's test of alive and
    // its wait, where it would be lost.
    std::lock_guard<std::mutex> lock(_stateMutex);
    _stateChanged.notify_all();
}

bool ThreadJobImp::waitEnded(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(_stateMutex);
    // Start, stop and end share one condition variable, so each waiter tests its own condition
    // after a wake.
    return _stateChanged.wait_for(lock, wait, [this] { return _ended; });
}

void ThreadJobImp::pauseUnlessStopped(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> lock(_stateMutex);
    // The condition is tested before sleeping, so a stop that came earlier ends the pause at once.
    _stateChanged.wait_for(lock, pause, [this] { return !alive; });
}

void ThreadJobImp::markEnded() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    _ended = true;
    _stateChanged.notify_all();
}


void* ThreadJobImp::enter(void* self) {
    std::unique_ptr<std::shared_ptr<ThreadJobImp>> handed(static_cast<std::shared_ptr<ThreadJobImp>*>(self));
    execute(std::move(*handed));
    return nullptr;
}

bool ThreadJobImp::reportStart(const char* failure) {
    std::lock_guard<std::mutex> lock(_stateMutex);
    // Only the first word counts. A failure after the world was made gets false, which tells
    // execute to log it instead.
    if (_start != Start::Waiting)
        return false;
    if (failure) {
        // Copies at most 255 bytes into the zeroed array, so a longer reason is cut and still
        // terminated.
        std::strncpy(_startFailure, failure, sizeof _startFailure - 1);
        // An empty reason would read as success in start, which takes "" from waitStart for a
        // running thread.
        if (!*_startFailure)
            std::strncpy(_startFailure, "unknown error", sizeof _startFailure - 1);
    }
    _start = failure ? Start::Failed : Start::Running;
    _stateChanged.notify_all();
    return true;
}

std::string ThreadJobImp::waitStart() {
    std::unique_lock<std::mutex> lock(_stateMutex);
    _stateChanged.wait(lock, [this] { return _start != Start::Waiting; });
    return _start == Start::Failed ? _startFailure : "";
}

bool ThreadJobImp::startFailed() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    return _start == Start::Failed;
}

}  // namespace lua::threads
