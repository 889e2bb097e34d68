/*
 * Holds the state that one HTTP run shares between the thread moving the bytes and the threads
 * reading them, and turns byte counts into progress events. One mutex guards the response bytes
 * and another the error text, while result and status are atomics read without a lock. A run
 * passes beforeRun(), which empties what the last one left, then appendResponse() grows the buffer
 * and setTransferOutcome() records the end. getFailureReason() builds its text from that outcome
 * on demand.
 */
#include "engine/http/http_request_task.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/fs/file.h"
#include "engine/tasks/main_thread_link.h"

namespace engine {

namespace {

// Generations are drawn from one count, so that no two tasks share one.
uint64_t nextResponseGeneration() {
    static std::atomic<uint64_t> count{0};
    return ++count;
}

}  // namespace

HttpRequestTask::HttpRequestTask() : _responseGeneration(nextResponseGeneration()) {}

HttpRequestTask::~HttpRequestTask() = default;

void HttpRequestTask::setUrl(const std::string& url) {
    if (url == _url)
        return;
    _url = url;
    urlChanged();
}

void HttpRequestTask::setPostData(const std::vector<uint8_t>& data) {
    // getPostData() returns a reference to this very vector, so a caller may hand it back. The
    // copy is then skipped, but the hook still runs, as it does for equal bytes.
    if (&data != &_postData)
        _postData = data;
    postDataChanged();
}

std::string HttpRequestTask::bodyTooLargeReason(uint64_t maxBodyBytes) {
    return "the answer is larger than " + std::to_string(maxBodyBytes) + " bytes";
}

void HttpRequestTask::setTargetFile(const std::string& fileName) {
    _targetFile = fileName;
    targetFileChanged();
}

void HttpRequestTask::swapResponse(std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(_responseLock);
    _response.swap(bytes);
    // Size alone cannot show a swap: 500 bytes taken and 500 new ones arriving look the same to a
    // reader that compares sizes.
    _responseGeneration = nextResponseGeneration();
}

size_t HttpRequestTask::responseSize() const {
    std::lock_guard<std::mutex> lock(_responseLock);
    return _response.size();
}

void HttpRequestTask::readResponse(const std::function<void(std::string_view bytes)>& reader) const {
    std::lock_guard<std::mutex> lock(_responseLock);
    // The reader runs with the mutex held, so calling responseSize() or swapResponse() on this
    // task from it would deadlock. The view is valid only during the call.
    reader(std::string_view(reinterpret_cast<const char*>(_response.data()), _response.size()));
}

void HttpRequestTask::appendResponse(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::lock_guard<std::mutex> lock(_responseLock);
    _response.insert(_response.end(), bytes, bytes + size);
}

void HttpRequestTask::reserveResponse(size_t moreBytes) {
    std::lock_guard<std::mutex> lock(_responseLock);
    _response.reserve(_response.size() + moreBytes);
}

void HttpRequestTask::setTransferOutcome(int transferResult, int httpStatus, std::string error) {
    {
        // Stored before the two numbers, so a thread that sees the new result does not find an
        // older text.
        std::lock_guard<std::mutex> lock(_errorLock);
        _transferError = std::move(error);
    }
    _transferResult.store(transferResult);
    _httpStatus.store(httpStatus);
}

std::string HttpRequestTask::getTransferError() const {
    std::lock_guard<std::mutex> lock(_errorLock);
    return _transferError;
}

std::string HttpRequestTask::getFailureReason() const {
    const int result = getTransferResult();
    const int status = getHttpStatus();
    if (result < 0 || (result == 0 && status == 200))
        return {};
    std::string error = getTransferError();
    if (!error.empty())
        return error;
    // A run refused before any transfer has a result but no text: result 2 gives "transfer error
    // 2".
    if (result > 0)
        return "transfer error " + std::to_string(result);
    if (status > 0)
        return "HTTP status " + std::to_string(status);
    return "cancelled";
}

void HttpRequestTask::beforeRun() {
    _progressLoaded = 0;
    {
        // No transfer runs now, but a reader that still streams the last
        // response through swapResponse() may hold the lock.
        std::lock_guard<std::mutex> lock(_responseLock);
        _response.clear();
        _responseGeneration = nextResponseGeneration();
    }
    // A file left by an earlier failed run; a missing one is no error.
    if (!_targetFile.empty())
        file::deleteFile(_targetFile, Silent);
}

void HttpRequestTask::reportProgress(int loaded, int total) {
    if (mustHandOff()) {
        // The arguments travel in the two pointer-sized message words.
        postToMainThread(tasks::MSG_PROGRESS, reinterpret_cast<void*>(static_cast<intptr_t>(loaded)),
                         reinterpret_cast<void*>(static_cast<intptr_t>(total)));
        return;
    }
    dispatchProgress(loaded, total);
}

void HttpRequestTask::onCustomMessage(const ThreadMessageQueue::Message& message) {
    dispatchProgress(static_cast<int>(reinterpret_cast<intptr_t>(message.first)),
                     static_cast<int>(reinterpret_cast<intptr_t>(message.second)));
}

void HttpRequestTask::dispatchProgress(int loaded, int total) {
    // Unsigned arithmetic: counts past 2^31 wrap instead of overflowing.
    const int delta = static_cast<int>(static_cast<uint32_t>(loaded) - static_cast<uint32_t>(_progressLoaded));
    // Updated before the dispatch, so a listener asking getProgressLoaded() gets the event's own
    // count. After 1000, a count of 1500 gives delta 500.
    _progressLoaded = loaded;
    ProgressEvent event(delta, loaded, total);
    dispatchEvent(&event);
}

}  // namespace engine
