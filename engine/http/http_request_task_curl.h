#pragma once
// The libcurl HTTP task. When run it takes a copy of what the run sends and
// registers the task with the HTTP worker, which lends it an easy handle,
// configures the transfer, performs every registered transfer together on its
// one thread and ends the task when its transfer ends or is cancelled. No
// libcurl call happens on the thread that runs the task: libcurl is loaded by
// the worker, which a run must never wait for.
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/fs/file_handle.h"
#include "engine/http/http_request_task.h"

namespace engine {

class HttpRequestTaskCURL : public HttpRequestTask {
public:
    HttpRequestTaskCURL();
    ~HttpRequestTaskCURL() override;

    // ---- used by the HTTP worker ----

    // Takes the handle lent for this run and sets every option of the run;
    // the first libcurl error, or CURLE_OK. The handle stays the worker's.
    CURLcode beginTransfer(CURL* easy);
    // Ends the run's use of the lent handle, which goes back to the worker.
    CURL* endTransfer();
    // Whether the registered transfer hands its end and progress to the main
    // thread; fixed when the transfer starts.
    bool endsOnMainThread() const { return _endsOnMainThread.load(); }
    // The result of the transfer that just ended, as the task tells it: a
    // run the body bound stopped ends with kBodyTooLarge, whichever way
    // libcurl saw the stop, and an error page refused (success bodies only)
    // with CURLE_OK, its status telling the failure. Worker thread, before
    // endTransfer().
    CURLcode settledResult(CURLcode result) const;
    // Why that transfer failed: the body bound's reason, else what libcurl
    // wrote; empty when it wrote nothing. Worker thread, before endTransfer().
    std::string failureText(CURLcode settled) const;
    // Ends the task after its transfer ended (status, result and libcurl's
    // text of a failure) or was cancelled (-1, 0). The caller then drops the
    // worker's reference.
    void onTransferDone(long httpStatus, int curlResult, const std::string& reason = {});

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
    CURLcode configureTransfer();
    // Fails the task at once, without a transfer.
    void refuseTransfer(int curlResult);
    // Runs on the main thread for a coalesced progress hand-off.
    void deliverQueuedProgress();
    bool writeToTargetFile(const char* data, size_t bytes);
    // At the first body bytes: room for the announced length, within reason.
    void reserveForAnnouncedLength();
    // Whether the answer whose body is arriving may give bytes.
    bool answerIsTaken() const;
    // Counts the bytes against the body bound; false once they pass it.
    bool withinBodyBound(size_t bytes);

    // What this run sends, copied at its start: the owner may change the URL
    // or the body while the transfer runs. Read by the worker while registered.
    std::string _sentUrl;
    std::vector<uint8_t> _sentBody;
    std::string _sentAuthority;
    bool _sentSuccessBodyOnly = false;
    BodySink _sentBodySink;
    bool _sentHttpsOnly = false;
    uint64_t _sentMaxBodyBytes = 0;
    long _sentTimeLimitSeconds = 0;

    // Worker thread while the transfer runs.
    file::fileHandle* _targetHandle = nullptr;
    CURL* _easyHandle = nullptr;  // lent by the worker for this run
    curl_slist* _headerList = nullptr;
    char _failureText[CURL_ERROR_SIZE] = {};  // libcurl's error buffer
    bool _bodyStarted = false;
    uint64_t _bodyBytes = 0;        // taken so far in this run
    bool _stoppedTooLarge = false;  // the body bound ended this run
    bool _refusedErrorPage = false;  // an answer not taken (success bodies only) ended it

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
