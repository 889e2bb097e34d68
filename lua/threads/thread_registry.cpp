#include "lua/threads/thread_registry.h"

#include <map>
#include <mutex>
#include <utility>


namespace lua::threads {
namespace {

class ThreadRegistry {
public:
    ~ThreadRegistry() {
        // Jobs still registered at exit are stopped outside the lock: their
        // threads take it to leave the registry.
        std::map<std::string, std::shared_ptr<ThreadJob>> left;
        {
            std::lock_guard<std::mutex> lock(mutex);
            left.swap(jobs);
        }
    }

    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ThreadJob>> jobs;
};

ThreadRegistry& registry() {
    static ThreadRegistry instance;
    return instance;
}

// A copy: a job's stop leaves the registry, never under its lock.
std::map<std::string, std::shared_ptr<ThreadJob>> registeredJobs() {
    std::lock_guard<std::mutex> lock(registry().mutex);
    return registry().jobs;
}

// The job registered under the path while its script is not over; null
// otherwise.
std::shared_ptr<ThreadJob> runningJob(ThreadRegistry& threads, const std::string& path) {
    const auto found = threads.jobs.find(path);
    return found != threads.jobs.end() && !found->second->finished() ? found->second : nullptr;
}

}  // namespace

std::shared_ptr<ThreadJob> getOsThread(const std::string& path, const std::function<std::string()>& chunkOf) {
    ThreadRegistry& threads = registry();
    {
        std::lock_guard<std::mutex> lock(threads.mutex);
        if (std::shared_ptr<ThreadJob> running = runningJob(threads, path))
            return running;
    }
    std::string chunk = chunkOf();
    // A finished job still registered (its thread between the end of its
    // queue and leaving the registry) makes way for a new one at once, so
    // that a script that saw its queries fail can start the next run. Let
    // go after the lock: its last reference stops it.
    std::shared_ptr<ThreadJob> finished;
    // Held until the entry is in place: the new thread's own removal of it
    // can only come after.
    std::lock_guard<std::mutex> lock(threads.mutex);
    // Another caller may have started it while the chunk was made.
    if (std::shared_ptr<ThreadJob> running = runningJob(threads, path))
        return running;
    const auto found = threads.jobs.find(path);
    if (found != threads.jobs.end()) {
        finished = std::move(found->second);
        threads.jobs.erase(found);
    }
    // The entry is made before the thread starts, so that no allocation
    // can fail between a running thread and its entry; a refused start
    // takes it out again.
    const auto entry = threads.jobs.emplace(path, nullptr).first;
    try {
        entry->second = ThreadJob::start(path, std::move(chunk));
    } catch (...) {
        threads.jobs.erase(entry);
        throw;
    }
    return entry->second;
}

void stopAllThreads() {
    for (const auto& [path, job] : registeredJobs())
        job->stop();
}

void requestAllThreadsStop() {
    for (const auto& [path, job] : registeredJobs())
        job->requestStop();
}

void forgetThread(const std::string& path, uint64_t id) {
    std::shared_ptr<ThreadJob> forgotten;
    {
        ThreadRegistry& threads = registry();
        std::lock_guard<std::mutex> lock(threads.mutex);
        const auto found = threads.jobs.find(path);
        if (found == threads.jobs.end() || found->second->id() != id)
            return;
        forgotten = std::move(found->second);
        threads.jobs.erase(found);
    }
    // The last reference may go here, which stops the job: never under the
    // registry's lock.
}

}  // namespace lua::threads
