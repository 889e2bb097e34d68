#pragma once
// The task that fetches one URL: the URL, an optional request body, an
// optional target file, the response bytes received so far, a byte counter for
// progress events, and the libcurl result and HTTP status of the last transfer.
// It transfers nothing itself: create() makes the libcurl task, whose
// transfers all run on the one HTTP worker thread.
//
// A task succeeds only with libcurl result 0 together with HTTP status 200;
// every other outcome, a cancel included, is a failure carrying both values.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/tasks/async_task.h"

namespace engine {

class HttpRequestTask : public AsyncTask {
public:
    class ProgressEvent : public Event {
    public:
        static constexpr int PROGRESS = tasks::PROGRESS;
        ProgressEvent(int delta, int loaded, int total)
            : Event(PROGRESS, false), delta(delta), loaded(loaded), total(total) {}

        int delta;   // loaded minus the loaded value of the previous event of this transfer
        int loaded;  // bytes received so far (32-bit: larger counts wrap)
        int total;   // bytes expected as the transfer layer reports them, 0 while unknown
    };

    // A new libcurl task: status 0, events on the main thread.
    static intrusive_ptr<HttpRequestTask> create();

    // Starts the HTTP worker (once, from the main thread, before any task runs)
    // and stops it at application release. Transfers still running at release
    // are abandoned without events: their tasks keep status 1.
    static void init();
    static void release();

    // The CA bundle file or CA folder that server certificates are checked
    // against; empty means the system's store. Verification is never off.
    static void setCertificateAuthority(const std::string& fileOrFolder);
    static std::string getCertificateAuthority();

    ~HttpRequestTask() override;

    // An equal URL changes nothing; a different one is stored and announced.
    void setUrl(const std::string& url);
    std::string getUrl() const { return _url; }
    // The request body; empty means a GET. Each run sends a copy taken at its
    // start, so a change while a transfer runs takes effect at the next run.
    void setPostData(const std::vector<uint8_t>& data);
    const std::vector<uint8_t>& getPostData() const { return _postData; }
    // When set, the response goes to this file (engine file layer) instead of memory.
    void setTargetFile(const std::string& fileName);
    const std::string& getTargetFile() const { return _targetFile; }
    // When set, the transfer and every redirect may use https only, enforced
    // by the transfer library itself: a URL of any other scheme, written in
    // any form it accepts (no scheme at all, which it takes for http, or
    // "http:/" with one slash), fails at once and nothing is sent. Owners
    // that promise https use it rather than judging the URL's text. Each run
    // takes the value at its start.
    void setHttpsOnly(bool httpsOnly) { _httpsOnly = httpsOnly; }
    bool isHttpsOnly() const { return _httpsOnly; }

    // When set, only an answer with a 2xx status gives bytes: at the first
    // body bytes of any other answer (an error page) the transfer ends as a
    // failure carrying that status (transfer result 0, reason "HTTP status
    // 404"), and nothing of the body is kept. For a reader that takes the
    // body while it arrives and cannot wait for the end to learn the status.
    // Taken at each start.
    void setSuccessBodyOnly(bool only) { _successBodyOnly = only; }
    bool getSuccessBodyOnly() const { return _successBodyOnly; }

    // The most body bytes one run may take, into memory or the target file;
    // 0 (the default) sets no bound. An answer that announces more, or whose
    // bytes pass the bound, is not read on: the transfer stops there and
    // fails with result kBodyTooLarge and the reason bodyTooLargeReason().
    // What arrived up to the bound is kept as a failed run keeps it (a target
    // file is deleted). Taken at each start.
    void setMaxBodyBytes(uint64_t bytes) { _maxBodyBytes = bytes; }
    uint64_t getMaxBodyBytes() const { return _maxBodyBytes; }
    // The whole run's time, connection and answer, in seconds: a run that
    // has not its whole answer by then ends as a time-out. 0 (the default)
    // leaves only the fixed limits of http_transfer_settings.h, for answers
    // of any size. Taken at each start.
    void setTimeLimitSeconds(long seconds) { _timeLimitSeconds = seconds; }
    long getTimeLimitSeconds() const { return _timeLimitSeconds; }
    // The transfer result of a run stopped by that bound (libcurl's
    // "maximum file size exceeded").
    static constexpr int kBodyTooLarge = 63;
    static std::string bodyTooLargeReason(uint64_t maxBodyBytes);
    // Takes the body's bytes as they arrive, on the transfer's thread, in
    // place of the response and the target file; false ends the transfer at
    // once as a failure (the connection is closed), so that an owner bounds
    // or writes away what it takes. Taken at each start; empty: none.
    using BodySink = std::function<bool(std::string_view bytes)>;
    void setBodySink(BodySink sink) { _bodySink = std::move(sink); }
    const BodySink& getBodySink() const { return _bodySink; }

    // Unlocked: read it only while no transfer runs.
    const std::vector<uint8_t>& getResponse() const { return _response; }
    // Hands the bytes received so far to `reader`, under the response lock
    // and without copying them: safe on any thread while the transfer goes
    // on appending (its next append waits for the reader), and the reader
    // copies what it keeps, once.
    void readResponse(const std::function<void(std::string_view bytes)>& reader) const;
    // Exchanges the caller's vector with the bytes received since the last
    // exchange or start; the transfer goes on appending to the vector handed
    // in, so pass an empty one. This lets a reader stream a running response.
    void swapResponse(std::vector<uint8_t>& bytes);
    // The count of bytes received so far, under the response lock.
    size_t responseSize() const;
    // Changes whenever the response is emptied or exchanged (at each start
    // and swap), and is never the same for two tasks: while it stays, the
    // response only grows, so a reader that kept a copy of the same size
    // holds the same bytes.
    uint64_t responseGeneration() const { return _responseGeneration.load(); }

    // Announces progress, on the main thread when events go there.
    void reportProgress(int loaded, int total);

    // Of the last ended transfer; -1 before one ends and again at each start.
    int getTransferResult() const { return _transferResult.load(); }
    int getHttpStatus() const { return _httpStatus.load(); }
    // Why the last ended transfer failed, in the transfer library's words
    // ("SSL certificate problem: certificate has expired"); empty when it
    // succeeded, before one ends, and for a failure only the status tells.
    std::string getTransferError() const;
    // Why the last ended run failed, in words for a log or a script: the
    // transfer library's (or the body bound's) text, else "HTTP status 404"
    // for an answer of another status, "cancelled" for a stopped run;
    // empty after a success and before a run ends.
    std::string getFailureReason() const;
    int getProgressLoaded() const { return _progressLoaded; }

protected:
    HttpRequestTask();

    void beforeRun() override;
    void onFailed() override {}
    void onCustomMessage(const ThreadMessageQueue::Message& message) override;

    virtual void targetFileChanged() {}
    virtual void urlChanged() {}
    virtual void postDataChanged() {}

    // Dispatches a progress event at once on the calling thread.
    void dispatchProgress(int loaded, int total);
    // Appends received bytes under the response lock (worker thread).
    void appendResponse(const void* data, size_t size);
    // Makes room for this many more bytes, so that a long body is not copied
    // again and again as the response grows.
    void reserveResponse(size_t moreBytes);
    void setTransferOutcome(int transferResult, int httpStatus, std::string error = {});

private:
    int _progressLoaded = 0;
    bool _successBodyOnly = false;
    uint64_t _maxBodyBytes = 0;
    long _timeLimitSeconds = 0;
    BodySink _bodySink;
    std::string _url;
    std::string _targetFile;
    bool _httpsOnly = false;
    mutable std::mutex _responseLock;
    std::vector<uint8_t> _response;
    std::atomic<uint64_t> _responseGeneration;
    std::vector<uint8_t> _postData;
    std::atomic<int> _transferResult{-1};
    std::atomic<int> _httpStatus{-1};
    mutable std::mutex _errorLock;
    std::string _transferError;  // under _errorLock
};

}  // namespace engine
