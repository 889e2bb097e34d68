/*
 * Listeners put on the task feed two private handlers, which record under one mutex. The getters
 * take the same mutex and return copies, so a test can read on one thread while events arrive on
 * another. The outcome is read from the task inside the first end event and keeps its initial
 * values until then.
 */
#include "task_probe.h"

#include "tests/support/http/main_thread_pump.h"

namespace http_test {

TaskProbe::TaskProbe(engine::HttpRequestTask& task, const MainThreadPump* pump) : _pump(pump) {
    auto onEnd = engine::EventCallback::fromFunction([this](engine::Event* e) { this->onEnd(e); });
    task.addEventListener(engine::AsyncTask::COMPLETE, onEnd);
    task.addEventListener(engine::AsyncTask::ERROR, onEnd);
    task.addEventListener(engine::HttpRequestTask::ProgressEvent::PROGRESS,
                          engine::EventCallback::fromFunction([this](engine::Event* e) { onProgress(e); }));
}

void TaskProbe::onEnd(engine::Event* event) {
    auto* ended = static_cast<engine::AsyncTaskEvent*>(event);
    auto* task = static_cast<engine::HttpRequestTask*>(ended->task);
    std::lock_guard<std::mutex> lock(_mutex);
    // A later end is still counted below but leaves the outcome alone: COMPLETE followed by ERROR
    // gives endCount() 2 with the values read at COMPLETE.
    if (_ends.empty()) {
        _status = task->getStatus();
        _transferResult = task->getTransferResult();
        _httpStatus = task->getHttpStatus();
    }
    _ends.push_back(event->type);
    // End and progress events share this set, so a single id means one thread handled them all.
    _threads.insert(std::this_thread::get_id());
}

void TaskProbe::onProgress(engine::Event* event) {
    auto* progress = static_cast<engine::HttpRequestTask::ProgressEvent*>(event);
    std::lock_guard<std::mutex> lock(_mutex);
    // Without a pump the frame is recorded as 0.
    _progress.push_back({progress->delta, progress->loaded, progress->total, _pump ? _pump->frames() : 0});
    _threads.insert(std::this_thread::get_id());
}

int TaskProbe::endCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<int>(_ends.size());
}

int TaskProbe::endType() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _ends.empty() ? 0 : _ends.front();
}

int TaskProbe::statusAtEnd() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _status;
}

int TaskProbe::transferResultAtEnd() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _transferResult;
}

int TaskProbe::httpStatusAtEnd() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _httpStatus;
}

std::set<std::thread::id> TaskProbe::threads() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _threads;
}

std::vector<ProgressRecord> TaskProbe::progress() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _progress;
}

}  // namespace http_test
