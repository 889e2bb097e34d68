#include "engine/http/http_worker.h"

#include <SDL2/SDL_thread.h>
#include <curl/curl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/thread_message_queue.h"
#include "engine/http/curl_library.h"
#include "engine/http/http_request_task_curl.h"
#include "engine/tasks/main_thread_link.h"

namespace engine::http_worker {
namespace {

// The second word of each message is the task.
enum WorkerMessage {
    kAddTransfer = 0,  // with the reference the worker took over
    kQuit = 1,
    kCancelTransfer = 2,  // no reference
};

// Longest wait in curl_multi_poll; libcurl's own time-outs are usually shorter.
constexpr int kMaxPollMs = 1000;

struct WorkerState {
    std::mutex lifecycle;  // guards accepting, thread, queue and wakeFd against start/stop
    bool accepting = false;
    std::thread thread;
    std::unique_ptr<ThreadMessageQueue> queue;
    // An eventfd that every post counts up: it wakes the worker also while it
    // waits in libcurl for the sockets of its transfers.
    int wakeFd = -1;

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
    PendingEnd(HttpRequestTaskCURL* task, long httpStatus, int curlResult, std::string reason, bool abandoned)
        : _task(task),
          _httpStatus(httpStatus),
          _curlResult(curlResult),
          _reason(std::move(reason)),
          _abandoned(abandoned) {}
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
            pending->_task->onTransferDone(pending->_httpStatus, pending->_curlResult, pending->_reason);
    }
    // The end could not be posted: the reference stays with the task.
    void keepReference() { _ownsReference = false; }

private:
    HttpRequestTaskCURL* _task;
    long _httpStatus;
    int _curlResult;
    std::string _reason;
    bool _abandoned;  // worker quit: release only, no end steps
    bool _ownsReference = true;
};

// Hands the end of a transfer to its task, consuming the worker's reference.
// Tasks that end on the main thread get it as a message: their progress
// messages, queued earlier, name the task without a reference of their own,
// so the worker's reference must stay until the main thread has passed them.
// No reference count is touched on this thread then.
// `reason` is the transfer library's own text of a failure, for the log.
void finishTransfer(HttpRequestTaskCURL* task, long httpStatus, int curlResult, bool abandoned,
                    const std::string& reason = {}) {
    ThreadMessageQueue* mainQueue = task->endsOnMainThread() ? tasks::mainThreadQueue() : nullptr;
    if (mainQueue) {
        PendingEnd* pending = nullptr;
        try {
            pending = new PendingEnd(task, httpStatus, curlResult, reason, abandoned);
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
        task->onTransferDone(httpStatus, curlResult, reason);
}

// Every entry holds one reference to its task, and the easy handle lent to
// its transfer; only the worker thread uses it.
using ActiveTransfers = std::unordered_map<HttpRequestTaskCURL*, CURL*>;

// What the worker thread alone owns: libcurl's handles and the transfers.
struct Transfers {
    int wakeFd = -1;
    bool libraryOpened = false;  // tried already, usable or not
    CURLM* multi = nullptr;      // null when libcurl is unusable: every transfer then fails
    ActiveTransfers active;
    // Easy handles of ended transfers, lent again to the next ones.
    std::vector<CURL*> idleHandles;
};

const curl_library::Functions& curl() { return curl_library::functions(); }

// Loads libcurl and makes the multi handle, at the first transfer rather
// than when the thread starts: the dynamic loader does one load at a time, so
// loading libcurl while the main thread loads the GL driver at start-up would
// hold the main thread up for as long. When the library cannot be loaded or
// initialised this says so once, and the worker goes on refusing every transfer.
void openLibrary(Transfers& transfers) {
    if (transfers.libraryOpened)
        return;
    transfers.libraryOpened = true;
    std::string error;
    if (!curl_library::load(error)) {
        log::errorFormatted("http worker: %s; every HTTP request fails", error.c_str());
        return;
    }
    if (curl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        log::error("http worker: libcurl cannot be initialised; every HTTP request fails");
        return;
    }
    transfers.multi = curl().multi_init();
    if (!transfers.multi) {
        curl().global_cleanup();
        log::error("http worker: no multi handle; every HTTP request fails");
    }
}

void closeLibrary(Transfers& transfers) {
    if (!transfers.multi)
        return;
    for (CURL* easy : transfers.idleHandles)
        curl().easy_cleanup(easy);
    transfers.idleHandles.clear();
    curl().multi_cleanup(std::exchange(transfers.multi, nullptr));
    curl().global_cleanup();
}

CURL* lendHandle(Transfers& transfers) {
    if (transfers.idleHandles.empty())
        return curl().easy_init();
    CURL* easy = transfers.idleHandles.back();
    transfers.idleHandles.pop_back();
    return easy;
}

void takeHandleBack(Transfers& transfers, HttpRequestTaskCURL* task) {
    CURL* easy = task->endTransfer();
    try {
        transfers.idleHandles.push_back(easy);
    } catch (...) {
        curl().easy_cleanup(easy);
    }
}

void addTransfer(Transfers& transfers, HttpRequestTaskCURL* task) {
    openLibrary(transfers);
    if (!transfers.multi) {
        finishTransfer(task, 0, CURLE_FAILED_INIT, false);
        return;
    }
    CURL* easy = lendHandle(transfers);
    if (!easy) {
        log::error("http worker: no easy handle; request not sent");
        finishTransfer(task, 0, CURLE_FAILED_INIT, false);
        return;
    }
    const CURLcode configured = task->beginTransfer(easy);
    if (configured != CURLE_OK) {
        log::errorFormatted("http: request not sent: %s", curl().easy_strerror(configured));
        takeHandleBack(transfers, task);
        finishTransfer(task, 0, configured, false, curl().easy_strerror(configured));
        return;
    }
    const CURLMcode added = curl().multi_add_handle(transfers.multi, easy);
    if (added != CURLM_OK) {
        log::errorFormatted("http worker: cannot add a transfer: %s", curl().multi_strerror(added));
        takeHandleBack(transfers, task);
        finishTransfer(task, 0, CURLE_FAILED_INIT, false);
        return;
    }
    try {
        transfers.active.emplace(task, easy);
    } catch (...) {
        curl().multi_remove_handle(transfers.multi, easy);
        takeHandleBack(transfers, task);
        finishTransfer(task, 0, CURLE_OUT_OF_MEMORY, false);
        throw;
    }
}

// Takes the transfer out of libcurl and the bookkeeping and its handle back;
// the worker's reference to the task stays with the caller.
void removeTransfer(Transfers& transfers, ActiveTransfers::iterator found) {
    HttpRequestTaskCURL* task = found->first;
    CURL* easy = found->second;
    transfers.active.erase(found);
    curl().multi_remove_handle(transfers.multi, easy);
    takeHandleBack(transfers, task);
}

void cancelTransfer(Transfers& transfers, HttpRequestTaskCURL* task) {
    auto found = transfers.active.find(task);
    // Ended already, or cancelled twice: the task is no longer ours to touch.
    if (found == transfers.active.end())
        return;
    removeTransfer(transfers, found);
    finishTransfer(task, -1, CURLE_OK, false);
}

void collectFinished(Transfers& transfers) {
    int left = 0;
    while (CURLMsg* done = curl().multi_info_read(transfers.multi, &left)) {
        if (done->msg != CURLMSG_DONE)
            continue;
        CURL* easy = done->easy_handle;
        void* owner = nullptr;
        curl().easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        auto found = transfers.active.find(static_cast<HttpRequestTaskCURL*>(owner));
        if (found == transfers.active.end() || found->second != easy)
            continue;
        HttpRequestTaskCURL* task = found->first;
        const CURLcode result = task->settledResult(done->data.result);
        long httpStatus = 0;  // libcurl reports 0 when no response arrived
        curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &httpStatus);
        // Taken before the handle goes back: libcurl's detailed text (the TLS
        // library's reason for a refused certificate), else its short one.
        std::string reason;
        try {
            if (result != CURLE_OK)
                reason = task->failureText(result);
            if (result != CURLE_OK && reason.empty())
                reason = curl().easy_strerror(result);
        } catch (...) {
            // Memory exhausted: the transfer still ends, with its code alone.
        }
        removeTransfer(transfers, found);
        try {
            finishTransfer(task, httpStatus, result, false, reason);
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
bool takeMessages(ThreadMessageQueue& queue, Transfers& transfers) {
    ThreadMessageQueue::Message message;
    while (queue.get(message, 0)) {
        auto* task = static_cast<HttpRequestTaskCURL*>(message.second);
        try {
            switch (message.msgid) {
            case kQuit: return false;
            case kAddTransfer: addTransfer(transfers, task); break;
            case kCancelTransfer: cancelTransfer(transfers, task); break;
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

// Clears the wake-ups posted so far (one read takes the whole count); the
// queue is looked at right after.
void takeWakeUps(int wakeFd) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t taken = ::read(wakeFd, &count, sizeof count);
}

void wakeWorker(int wakeFd) {
    const uint64_t one = 1;
    // Fails only when the count is full, and then the worker wakes anyway.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
}

void waitForWork(ThreadMessageQueue& queue, Transfers& transfers) {
    if (transfers.active.empty()) {
        queue.wait(-1);
        return;
    }
    takeWakeUps(transfers.wakeFd);
    if (!queue.empty())
        return;
    long timeoutMs = -1;
    curl().multi_timeout(transfers.multi, &timeoutMs);
    if (timeoutMs < 0 || timeoutMs > kMaxPollMs)
        timeoutMs = kMaxPollMs;
    // A message posted after the check above wakes this call through the wake-up descriptor.
    curl_waitfd wake{transfers.wakeFd, CURL_WAIT_POLLIN, 0};
    curl().multi_poll(transfers.multi, &wake, 1, static_cast<int>(timeoutMs), nullptr);
}

void abandonAll(Transfers& transfers) {
    while (!transfers.active.empty()) {
        auto found = transfers.active.begin();
        HttpRequestTaskCURL* task = found->first;
        removeTransfer(transfers, found);
        try {
            finishTransfer(task, -1, CURLE_OK, true);
        } catch (...) {
            log::error("http worker: a transfer could not be released");
        }
    }
}

void workerLoop(ThreadMessageQueue* queue, int wakeFd) {
    Transfers transfers;
    transfers.wakeFd = wakeFd;
    for (;;) {
        try {
            if (!takeMessages(*queue, transfers))
                break;
            if (!transfers.active.empty()) {
                int running = 0;
                curl().multi_perform(transfers.multi, &running);
                collectFinished(transfers);
            }
            waitForWork(*queue, transfers);
        } catch (const std::exception& error) {
            // Only bookkeeping can throw here (memory exhausted); the worker
            // stays for the other transfers.
            log::errorFormatted("http worker: %s", error.what());
        } catch (...) {
            log::error("http worker: unknown exception");
        }
    }
    abandonAll(transfers);
    closeLibrary(transfers);
    // Per-thread state of the libraries this thread used: OpenSSL's, and
    // SDL's error text, set when the file layer fails to open a target file.
    curl_library::releaseThreadState();
    SDL_TLSCleanup();
}

// Posts one message and wakes the worker, also from a wait in libcurl.
// Caller holds the lifecycle lock.
void postToWorker(WorkerState& worker, WorkerMessage id, HttpRequestTaskCURL* task) {
    worker.queue->post(id, nullptr, task);
    wakeWorker(worker.wakeFd);
}

// Refuses every later post and tells the thread to quit. Caller holds the
// lifecycle lock.
void requestQuit(WorkerState& worker) {
    if (!worker.accepting)
        return;
    // After this no transfer is registered any more, so none is lost behind
    // the quit message.
    worker.accepting = false;
    postToWorker(worker, kQuit, nullptr);
}

// Joins a thread told to quit. Its thread, queue and wake-up are taken out
// first, so that a start during the join builds a worker of its own.
void joinStopped(WorkerState& worker) {
    std::thread thread;
    std::unique_ptr<ThreadMessageQueue> queue;
    int wakeFd = -1;
    {
        std::lock_guard<std::mutex> lock(worker.lifecycle);
        if (worker.accepting || !worker.thread.joinable())
            return;
        thread = std::move(worker.thread);
        queue = std::move(worker.queue);
        wakeFd = std::exchange(worker.wakeFd, -1);
    }
    thread.join();
    ::close(wakeFd);
    // Nothing is queued behind the quit: every post after it was refused.
}

void stopWorker(WorkerState& worker) {
    {
        std::lock_guard<std::mutex> lock(worker.lifecycle);
        if (!worker.thread.joinable())
            return;
        if (worker.thread.get_id() == std::this_thread::get_id()) {
            log::error("http worker: cannot stop itself from a listener on its own thread");
            return;
        }
        requestQuit(worker);
    }
    joinStopped(worker);
}

WorkerState::~WorkerState() { stopWorker(*this); }

}  // namespace

void start() {
    WorkerState& worker = state();
    // A worker told to stop ends first: its thread is still held.
    joinStopped(worker);
    std::lock_guard<std::mutex> lock(worker.lifecycle);
    if (worker.accepting || worker.thread.joinable())
        return;
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        log::errorFormatted("http worker: cannot start: %s", std::strerror(errno));
        return;
    }
    try {
        worker.queue = std::make_unique<ThreadMessageQueue>();
        worker.thread = std::thread(workerLoop, worker.queue.get(), wakeFd);
    } catch (const std::exception& error) {
        worker.queue.reset();
        ::close(wakeFd);
        log::errorFormatted("http worker: cannot start: %s", error.what());
        return;
    }
    worker.wakeFd = wakeFd;
    worker.accepting = true;
}

void stop() { stopWorker(state()); }

void requestStop() {
    WorkerState& worker = state();
    std::lock_guard<std::mutex> lock(worker.lifecycle);
    requestQuit(worker);
}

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
    postToWorker(worker, kAddTransfer, task);
    return true;
}

void cancel(HttpRequestTaskCURL* task) {
    WorkerState& worker = state();
    std::lock_guard<std::mutex> lock(worker.lifecycle);
    if (!worker.accepting)
        return;
    postToWorker(worker, kCancelTransfer, task);
}

}  // namespace engine::http_worker
