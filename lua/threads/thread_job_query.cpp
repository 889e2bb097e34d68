/*
 * Holds one query's argument and answer under a mutex, so that the asking and the answering thread
 * can share it.
 */
#include "lua/threads/thread_job_query.h"

namespace lua::threads {

bool ThreadJobQuery::busy() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _busy;
}

void ThreadJobQuery::fail() {
    std::lock_guard<std::mutex> lock(_mutex);
    // An answered query keeps its result, so the end of a run or queue can call this on whatever
    // it holds.
    if (!_busy)
        return;
    _failed = true;
    _busy = false;
}

void ThreadJobQuery::setResult(std::string bytes) {
    std::lock_guard<std::mutex> lock(_mutex);
    _result = std::move(bytes);
    _busy = false;
}

std::string ThreadJobQuery::getResult(bool& failed, bool& busy) const {
    // One lock covers all three values, so the flags match the result returned with them.
    std::lock_guard<std::mutex> lock(_mutex);
    failed = _failed;
    busy = _busy;
    return _result;
}

std::string ThreadJobQuery::getArgument() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _argument;
}

}  // namespace lua::threads
