#include "net/http/http_worker.h"

#include <SDL2/SDL_thread.h>
#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/thread_message_queue.h"
#include "engine/tasks/main_thread_link.h"
#include "net/http/http_request_task_curl.h"

namespace engine::http_worker {
namespace {

enum WorkerMessage {
    kAddTransfer = 0,  // easy handle, task (with the reference it took over)
    kQuit = 1,
    kCancelTransfer = 2,  // easy handle, task (no reference)
};

// Longest wait in curl_multi_poll; libcurl's own time-outs are usually shorter.
constexpr int kMaxPollMs = 1000;

struct WorkerState {
    std::mutex lifecycle;  // guards accepting, thread, queue and multi against start/stop
    bool accepting = false;
    std::thread thread;
    std::unique_ptr<ThreadMessageQueue> queue;
    CURLM* multi = nullptr;

    // A worker left running at exit is stopped, so its thread is never
    // destroyed while joinable.
    ~WorkerState();
};

WorkerState& state() {
    static WorkerState worker;
    return worker;
}

// One end handed to the main thread. It owns the worker's reference, which
// goes on the main thread once the message has been handled.
class PendingEnd {
public:
    PendingEnd(HttpRequestTaskCURL* task, long httpStatus, int curlResult, bool abandoned)
        : _task(task), _httpStatus(httpStatus), _curlResult(curlResult), _abandoned(abandoned) {}
    PendingEnd(const PendingEnd&) = delete;
    PendingEnd& operator=(const PendingEnd&) = delete;
    ~PendingEnd() {
        if (_ownsReference)
            _task->releaseRef();
    }

    // The message handler on the main thread; the reference goes also when the end steps throw.
    static void handle(const ThreadMessageQueue::Message& message) {
        std::unique_ptr<PendingEnd> pending(static_cast<PendingEnd*>(message.cbData));
        if (!pending->_abandoned)
            pending->_task->onTransferDone(pending->_httpStatus, pending->_curlResult);
    }
    // The end could not be posted: the reference stays with the task.
    void keepReference() { _ownsReference = false; }

private:
    HttpRequestTaskCURL* _task;
    long _httpStatus;
    int _curlResult;
    bool _abandoned;  // worker quit: release only, no end steps
    bool _ownsReference = true;
};

// Hands the end of a transfer to its task, consuming the worker's reference.
// Tasks that end on the main thread get it as a message: their progress
// messages, queued earlier, name the task without a reference of their own,
// so the worker's reference must stay until the main thread has passed them.
// No reference count is touched on this thread then.
void finishTransfer(HttpRequestTaskCURL* task, long httpStatus, int curlResult, bool abandoned) {
    ThreadMessageQueue* mainQueue = task->endsOnMainThread() ? tasks::mainThreadQueue() : nullptr;
    if (mainQueue) {
        PendingEnd* pending = nullptr;
        try {
            pending = new PendingEnd(task, httpStatus, curlResult, abandoned);
            mainQueue->postCallback(nullptr, nullptr, &PendingEnd::handle, pending);
        } catch (const std::exception& error) {
            // Without the message the task cannot end on the main thread; it
            // keeps its reference (and status 1) rather than freeing a task
            // that queued progress messages may still name.
            if (pending) {
                pending->keepReference();
                delete pending;
            }
            log::errorFormatted("http worker: cannot hand a transfer end over: %s", error.what());
        }
        return;
    }
    struct ReleaseAfter {
        HttpRequestTaskCURL* task;
        ~ReleaseAfter() { task->releaseRef(); }
    } release{task};
    if (!abandoned)
        task->onTransferDone(httpStatus, curlResult);
}

// Every entry holds one reference to its task; only the worker thread uses it.
using ActiveTransfers = std::unordered_map<CURL*, HttpRequestTaskCURL*>;

void addTransfer(CURLM* multi, ActiveTransfers& active, HttpRequestTaskCURL* task) {
    CURL* easy = task->easyHandle();
    const CURLMcode added = curl_multi_add_handle(multi, easy);
    if (added != CURLM_OK) {
        log::errorFormatted("http worker: cannot add a transfer: %s", curl_multi_strerror(added));
        finishTransfer(task, 0, CURLE_FAILED_INIT, false);
        return;
    }
    try {
        active.emplace(easy, task);
    } catch (...) {
        curl_multi_remove_handle(multi, easy);
        finishTransfer(task, 0, CURLE_OUT_OF_MEMORY, false);
        throw;
    }
}

void cancelTransfer(CURLM* multi, ActiveTransfers& active, CURL* easy, HttpRequestTaskCURL* task) {
    auto found = active.find(easy);
    // Ended already, or cancelled twice: the task is no longer ours to touch.
    if (found == active.end() || found->second != task)
        return;
    active.erase(found);
    curl_multi_remove_handle(multi, easy);
    finishTransfer(task, -1, CURLE_OK, false);
}

void collectFinished(CURLM* multi, ActiveTransfers& active) {
    int left = 0;
    while (CURLMsg* done = curl_multi_info_read(multi, &left)) {
        if (done->msg != CURLMSG_DONE)
            continue;
        CURL* easy = done->easy_handle;
        const CURLcode result = done->data.result;
        auto found = active.find(easy);
        if (found == active.end())
            continue;
        HttpRequestTaskCURL* task = found->second;
        active.erase(found);
        curl_multi_remove_handle(multi, easy);
        long httpStatus = 0;  // libcurl reports 0 when no response arrived
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &httpStatus);
        try {
            finishTransfer(task, httpStatus, result, false);
        } catch (const std::exception& error) {
            // A listener of a task that ends on this thread threw; the task
            // has ended and the other transfers go on.
            log::errorFormatted("http worker: %s", error.what());
        } catch (...) {
            log::error("http worker: unknown exception");
        }
    }
}

// Takes every queued message; false when the quit message came.
bool takeMessages(ThreadMessageQueue& queue, CURLM* multi, ActiveTransfers& active) {
    ThreadMessageQueue::Message message;
    while (queue.get(message, 0)) {
        auto* task = static_cast<HttpRequestTaskCURL*>(message.second);
        try {
            switch (message.msgid) {
            case kQuit: return false;
            case kAddTransfer: addTransfer(multi, active, task); break;
            case kCancelTransfer: cancelTransfer(multi, active, static_cast<CURL*>(message.first), task); break;
            default: break;
            }
        } catch (const std::exception& error) {
            log::errorFormatted("http worker: %s", error.what());
        } catch (...) {
            log::error("http worker: unknown exception");
        }
    }
    return true;
}

void waitForWork(ThreadMessageQueue& queue, CURLM* multi, const ActiveTransfers& active) {
    if (active.empty()) {
        queue.wait(-1);
        return;
    }
    if (!queue.empty())
        return;
    long timeoutMs = -1;
    curl_multi_timeout(multi, &timeoutMs);
    if (timeoutMs < 0 || timeoutMs > kMaxPollMs)
        timeoutMs = kMaxPollMs;
    // A message posted after the check above wakes this call through curl_multi_wakeup.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(timeoutMs), nullptr);
}

void abandonAll(CURLM* multi, ActiveTransfers& active) {
    for (auto& [easy, task] : active) {
        curl_multi_remove_handle(multi, easy);
        try {
            finishTransfer(task, -1, CURLE_OK, true);
        } catch (...) {
            log::error("http worker: a transfer could not be released");
        }
    }
    active.clear();
}

void workerLoop(ThreadMessageQueue* queue, CURLM* multi) {
    ActiveTransfers active;
    for (;;) {
        try {
            if (!takeMessages(*queue, multi, active))
                break;
            if (!active.empty()) {
                int running = 0;
                curl_multi_perform(multi, &running);
                collectFinished(multi, active);
            }
            waitForWork(*queue, multi, active);
        } catch (const std::exception& error) {
            // Only bookkeeping can throw here (memory exhausted); the worker
            // stays for the other transfers.
            log::errorFormatted("http worker: %s", error.what());
        } catch (...) {
            log::error("http worker: unknown exception");
        }
    }
    abandonAll(multi, active);
    // Per-thread state of the libraries this thread used: OpenSSL's, and
    // SDL's error text, set when the file layer fails to open a target file.
    OPENSSL_thread_stop();
    SDL_TLSCleanup();
}

void stopWorker(WorkerState& worker) {
    std::thread thread;
    CURLM* multi = nullptr;
    std::unique_ptr<ThreadMessageQueue> queue;
    {
        std::lock_guard<std::mutex> lock(worker.lifecycle);
        if (!worker.accepting)
            return;
        if (worker.thread.get_id() == std::this_thread::get_id()) {
            log::error("http worker: cannot stop itself from a listener on its own thread");
            return;
        }
        // After this no transfer is registered any more, so none is lost
        // behind the quit message.
        worker.accepting = false;
        worker.queue->post(kQuit, nullptr, nullptr);
        curl_multi_wakeup(worker.multi);
        // Taken out, so that a start during the join builds a worker of its own.
        thread = std::move(worker.thread);
        multi = std::exchange(worker.multi, nullptr);
        queue = std::move(worker.queue);
    }
    thread.join();
    curl_multi_cleanup(multi);
    // Nothing is queued behind the quit: every post after it was refused.
}

WorkerState::~WorkerState() { stopWorker(*this); }

}  // namespace

bool initialiseLibrary() {
    // Once for the process and never undone: task objects, each with its own
    // easy handle, may outlive the worker.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

void start() {
    WorkerState& worker = state();
    std::lock_guard<std::mutex> lock(worker.lifecycle);
    if (worker.accepting)
        return;
    if (!initialiseLibrary()) {
        log::error("http worker: libcurl cannot be initialised");
        return;
    }
    CURLM* multi = curl_multi_init();
    if (!multi) {
        log::error("http worker: no multi handle");
        return;
    }
    try {
        worker.queue = std::make_unique<ThreadMessageQueue>();
        worker.thread = std::thread(workerLoop, worker.queue.get(), multi);
    } catch (const std::exception& error) {
        worker.queue.reset();
        curl_multi_cleanup(multi);
        log::errorFormatted("http worker: cannot start: %s", error.what());
        return;
    }
    worker.multi = multi;
    worker.accepting = true;
}

void stop() { stopWorker(state()); }

bool isRunning() {
    WorkerState& worker = state();
    std::lock_guard<std::mutex> lock(worker.lifecycle);
    return worker.accepting;
}

bool submit(HttpRequestTaskCURL* task) {
    WorkerState& worker = state();
    std::lock_guard<std::mutex> lock(worker.lifecycle);
    if (!worker.accepting)
        return false;
    worker.queue->post(kAddTransfer, task->easyHandle(), task);
    curl_multi_wakeup(worker.multi);
    return true;
}

void cancel(HttpRequestTaskCURL* task) {
    WorkerState& worker = state();
    std::lock_guard<std::mutex> lock(worker.lifecycle);
    if (!worker.accepting)
        return;
    worker.queue->post(kCancelTransfer, task->easyHandle(), task);
    curl_multi_wakeup(worker.multi);
}

}  // namespace engine::http_worker
