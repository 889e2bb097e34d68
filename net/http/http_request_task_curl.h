#pragma once
// The libcurl HTTP task. When run it configures its easy handle (kept and
// reused by every run) and registers it with the HTTP worker, which performs
// every registered transfer together on its one thread and ends the task when
// its transfer ends or is cancelled.
#include <curl/curl.h>

#include <atomic>
#include <cstdint>

#include "engine/fs/file_handle.h"
#include "net/http/http_request_task.h"

namespace engine {

class HttpRequestTaskCURL : public HttpRequestTask {
public:
    HttpRequestTaskCURL();
    ~HttpRequestTaskCURL() override;

    // ---- used by the HTTP worker ----

    CURL* easyHandle() const { return _easyHandle; }
    // Whether the registered transfer hands its end and progress to the main
    // thread; fixed when the transfer starts.
    bool endsOnMainThread() const { return _endsOnMainThread.load(); }
    // Ends the task after its transfer ended (status and result as libcurl
    // reports them) or was cancelled (-1, 0). The caller then drops the
    // worker's reference.
    void onTransferDone(long httpStatus, int curlResult);

    // libcurl callbacks; the data pointer is the task.
    static size_t _cbWriteFunction(char* data, size_t size, size_t count, void* task);
    static int _cbXRefInfoFunction(void* task, curl_off_t bytesExpected, curl_off_t bytesReceived,
                                   curl_off_t uploadExpected, curl_off_t uploadSent);

protected:
    // A task whose transfer is still registered refuses a second start: the
    // easy handle, the URL and the body belong to the running transfer.
    bool canStart() override;
    void doRun() override { startTransfer(); }
    void doStop() override { cancelTransfer(); }
    void afterEnded(bool failed) override { releaseTransfer(failed); }

private:
    void startTransfer();
    void cancelTransfer();
    void releaseTransfer(bool failed);
    // Sets every option of this run; the first libcurl error, or CURLE_OK.
    CURLcode configureTransfer();
    // Fails the task at once, without a transfer.
    void refuseTransfer(int curlResult);
    // Runs on the main thread for a coalesced progress hand-off.
    void deliverQueuedProgress();
    bool writeToTargetFile(const char* data, size_t bytes);
    // At the first body bytes: room for the announced length, within reason.
    void reserveForAnnouncedLength();

    file::fileHandle* _targetHandle = nullptr;  // worker thread while the transfer runs
    CURL* _easyHandle = nullptr;
    curl_slist* _headerList = nullptr;
    bool _bodyStarted = false;  // worker thread while the transfer runs

    std::atomic<bool> _registered{false};
    std::atomic<bool> _endsOnMainThread{true};

    // Progress hand-offs: the worker keeps the newest figures here and posts
    // one message at a time, so the main thread gets at most one progress
    // event per task per pass over its queue.
    std::atomic<bool> _progressQueued{false};
    std::atomic<int> _queuedLoaded{0};
    std::atomic<int> _queuedTotal{0};
    int _lastSeenLoaded = 0;  // worker thread only
    int _lastSeenTotal = 0;   // worker thread only
};

}  // namespace engine
