#pragma once
// Listens to one task's completion, failure and progress events and keeps what
// the listeners saw: the event types, the thread and frame of each event, the
// status and outcome at the end, and every progress record.
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "engine/http/http_request_task.h"

namespace http_test {

class MainThreadPump;

struct ProgressRecord {
    int delta;
    int loaded;
    int total;
    long frame;
};

class TaskProbe {
public:
    // The probe must outlive every dispatch of the task's events.
    explicit TaskProbe(engine::HttpRequestTask& task, const MainThreadPump* pump = nullptr);

    int endCount() const;
    bool ended() const { return endCount() > 0; }
    // The type of the first end event (COMPLETE or ERROR), 0 before one.
    int endType() const;
    // Seen by the first end listener.
    int statusAtEnd() const;
    int transferResultAtEnd() const;
    int httpStatusAtEnd() const;
    std::set<std::thread::id> threads() const;
    std::vector<ProgressRecord> progress() const;

private:
    void onEnd(engine::Event* event);
    void onProgress(engine::Event* event);

    const MainThreadPump* _pump;
    mutable std::mutex _mutex;
    std::vector<int> _ends;
    int _status = -1;
    int _transferResult = -100;
    int _httpStatus = -100;
    std::set<std::thread::id> _threads;
    std::vector<ProgressRecord> _progress;
};

}  // namespace http_test
