#include "lua/threads/thread_job.h"

#include <atomic>
#include <utility>

#include "base/logging.h"
#include "base/script_stop.h"
#include "lua/threads/thread_job_imp.h"
#include "lua/threads/thread_registry.h"

namespace lua::threads {
namespace {

std::atomic<uint64_t> lastJobId{0};
std::atomic<int64_t> stopWaitMs{2000};
std::atomic<int> runningThreads{0};

}  // namespace

thread_local std::weak_ptr<ThreadJob> currentThreadJob;

const char* ThrowStopScript::what() const noexcept { return base::script_stop::kOwnStopMessage; }

ThreadJob::ThreadJob(PassKey, std::string path) : _path(std::move(path)), _id(++lastJobId) {}

std::shared_ptr<ThreadJob> ThreadJob::start(std::string path) {
    auto job = std::make_shared<ThreadJob>(PassKey{}, std::move(path));
    auto imp = std::make_shared<ThreadJobImp>(job, job->_path, job->_id);
    {
        // In place before the thread starts: its script reaches the job at
        // once (thisThread).
        std::lock_guard<std::mutex> lock(job->_impMutex);
        job->_imp = imp;
    }
    ++runningThreads;
    try {
        imp->thread = std::thread(&ThreadJobImp::execute, imp);
    } catch (...) {
        --runningThreads;
        imp->alive = false;
        throw;
    }
    return job;
}

ThreadJob::~ThreadJob() { stop(); }

std::shared_ptr<ThreadJobImp> ThreadJob::imp() const {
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
    return running ? running->dequeue() : nullptr;
}

void ThreadJob::stop() {
    std::lock_guard<std::mutex> lock(_mutex);
    const std::shared_ptr<ThreadJobImp> running = imp();
    if (!running)
        return;
    if (running->thread.joinable()) {
        running->requestStop();
        if (running->thread.get_id() == std::this_thread::get_id()) {
            // The last reference went on the job's own thread, which is past
            // its script and ends right after.
            running->thread.detach();
        } else if (running->waitEnded(stopWait())) {
            running->thread.join();
        } else {
            LOG_WARN << "thread stop script: " << _path << " did not end within " << stopWait().count()
                     << " ms; it is left to end by itself";
            running->thread.detach();
            forgetThread(_path, _id);
        }
    }
    running->endQueue();
    std::lock_guard<std::mutex> impLock(_impMutex);
    _imp.reset();
}

bool ThreadJob::finished() const {
    const std::shared_ptr<ThreadJobImp> running = imp();
    return !running || running->queueEnded();
}

void ThreadJob::requestStop() {
    if (const std::shared_ptr<ThreadJobImp> running = imp())
        running->requestStop();
}

std::shared_ptr<ThreadJob> ThreadJob::current() { return currentThreadJob.lock(); }

int ThreadJob::running() { return runningThreads; }

void ThreadJobImp::noteBodyEnded() { --runningThreads; }

void ThreadJob::setStopWait(std::chrono::milliseconds wait) { stopWaitMs = wait.count(); }

std::chrono::milliseconds ThreadJob::stopWait() { return std::chrono::milliseconds(stopWaitMs.load()); }

std::shared_ptr<ThreadJobQuery> ThreadJobImp::enqueue(std::string argument) {
    std::lock_guard<std::mutex> lock(_queueMutex);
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

void ThreadJobImp::endQueue() {
    std::deque<std::shared_ptr<ThreadJobQuery>> refused;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        alive = false;
        _queueEnded = true;
        refused.swap(_queue);
        for (const auto& query : refused)
            query->fail();
    }
}

bool ThreadJobImp::queueEnded() {
    std::lock_guard<std::mutex> lock(_queueMutex);
    return _queueEnded;
}

void ThreadJobImp::requestStop() {
    alive = false;
    base::script_stop::armOwnStop(&scriptStopped);
    std::lock_guard<std::mutex> lock(_stateMutex);
    _stateChanged.notify_all();
}

bool ThreadJobImp::waitEnded(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(_stateMutex);
    return _stateChanged.wait_for(lock, wait, [this] { return _ended; });
}

void ThreadJobImp::pauseUnlessStopped(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> lock(_stateMutex);
    _stateChanged.wait_for(lock, pause, [this] { return !alive; });
}

void ThreadJobImp::markEnded() {
    std::lock_guard<std::mutex> lock(_stateMutex);
    _ended = true;
    _stateChanged.notify_all();
}

}  // namespace lua::threads
