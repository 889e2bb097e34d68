#include "bundle/cache_writer.h"

#include <algorithm>

#include "bundle/worker_thread_state.h"
#include "engine/core/rng.h"
#include "engine/fs/file.h"

namespace bundle {

ThreadFileWrite& ThreadFileWrite::instance() {
    static ThreadFileWrite writer;
    return writer;
}

ThreadFileWrite::~ThreadFileWrite() { flush(); }

void ThreadFileWrite::add(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(_mutex);
    // The newest entry is written first, so an older entry of the same file
    // still queued would overwrite it afterwards (a bad download over the
    // good retry): the new bytes replace it instead.
    std::erase_if(_queue, [&](const auto& entry) { return entry.first == fileName; });
    _queue.emplace_back(fileName, bytes);
    if (_running)
        return;
    // The previous thread has left its loop (it cleared _running under the lock).
    if (_thread.joinable())
        _thread.join();
    _running = true;
    _thread = std::thread([this] { run(); });
}

void ThreadFileWrite::run() {
    struct ExitCleanup {
        ~ExitCleanup() { releaseWorkerThreadState(); }
    } cleanup;
    try {
        for (;;) {
            std::pair<std::string, std::vector<uint8_t>> entry;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                if (_queue.empty()) {
                    _running = false;
                    _idle.notify_all();
                    return;
                }
                entry = std::move(_queue.back());
                _queue.pop_back();
            }
            engine::file::writeFile(entry.first, entry.second, engine::Silent);
        }
    } catch (...) {
        // What is still queued is written by the thread of the next add.
        std::lock_guard<std::mutex> lock(_mutex);
        _running = false;
        _idle.notify_all();
    }
}

void ThreadFileWrite::flush() {
    std::thread finished;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _idle.wait(lock, [this] { return !_running; });
        finished = std::move(_thread);
    }
    if (finished.joinable())
        finished.join();
    // A writer ended by an exception leaves its entries for the next thread.
    std::lock_guard<std::mutex> lock(_mutex);
    while (!_queue.empty()) {
        auto entry = std::move(_queue.back());
        _queue.pop_back();
        engine::file::writeFile(entry.first, entry.second, engine::Silent);
    }
}

bool ThreadFileWrite::isRunning() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _running;
}

std::string makeNoCacheQuery() {
    const int32_t first = rng::randomInt(1, 999999);
    const int32_t second = rng::randomInt(1, 999999);
    // Built at run time so that the key is not a plain text of the binary.
    std::string query = "?";
    query += 'n';
    query += 'c';
    query += '=';
    return query + std::to_string(second) + std::to_string(first);
}

}  // namespace bundle
