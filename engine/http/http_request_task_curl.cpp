#include "engine/http/http_request_task_curl.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "engine/core/log.h"
#include "engine/fs/file.h"
#include "engine/http/curl_library.h"
#include "engine/http/http_transfer_settings.h"
#include "engine/http/http_worker.h"
#include "engine/tasks/main_thread_link.h"

namespace engine {
namespace {

// The most room made ahead for an announced body: a server may announce
// anything, and the bytes that really arrive are stored however many they are.
constexpr curl_off_t kMaxReservedBody = curl_off_t{64} << 20;

static_assert(HttpRequestTask::kBodyTooLarge == CURLE_FILESIZE_EXCEEDED,
              "the body bound's result is libcurl's own for an answer too large");

// Byte counts of progress events are 32-bit; larger counts wrap.
int truncateCount(curl_off_t count) { return static_cast<int>(static_cast<uint32_t>(count)); }

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Keeps the first failing option's code; later options are still set, so the
// handle never carries a half-applied mix from an earlier run.
class OptionSetter {
public:
    explicit OptionSetter(CURL* easy) : _easy(easy) {}

    template <class Value>
    void set(CURLoption option, Value value) {
        const CURLcode code = curl_library::functions().easy_setopt(_easy, option, value);
        if (code != CURLE_OK && _first == CURLE_OK)
            _first = code;
    }
    CURLcode result() const { return _first; }

private:
    CURL* _easy;
    CURLcode _first = CURLE_OK;
};

}  // namespace

intrusive_ptr<HttpRequestTask> HttpRequestTask::create() {
    return intrusive_ptr<HttpRequestTask>(new HttpRequestTaskCURL());
}

void HttpRequestTask::init() { http_worker::start(); }

void HttpRequestTask::release() { http_worker::stop(); }

void HttpRequestTask::setCertificateAuthority(const std::string& fileOrFolder) {
    http_settings::setCertificateAuthority(fileOrFolder);
}

std::string HttpRequestTask::getCertificateAuthority() { return http_settings::certificateAuthority(); }

HttpRequestTaskCURL::HttpRequestTaskCURL() = default;

// No transfer holds the task any more: its handle and header list went back with endTransfer().
HttpRequestTaskCURL::~HttpRequestTaskCURL() {
    if (_targetHandle)
        file::close(_targetHandle);
}

bool HttpRequestTaskCURL::canStart() {
    if (_registered.exchange(true)) {
        log::error("http: a request is started again while its transfer runs; the second start is ignored");
        return false;
    }
    return true;
}

CURLcode HttpRequestTaskCURL::beginTransfer(CURL* easy) {
    _easyHandle = easy;
    return configureTransfer();
}

CURL* HttpRequestTaskCURL::endTransfer() {
    curl_library::functions().slist_free_all(_headerList);
    _headerList = nullptr;
    return std::exchange(_easyHandle, nullptr);
}

CURLcode HttpRequestTaskCURL::configureTransfer() {
    const curl_library::Functions& curl = curl_library::functions();
    // From a clean handle: nothing of an earlier run, this task's or another
    // one's, carries over. Connections stay cached in the worker.
    curl.easy_reset(_easyHandle);

    OptionSetter options(_easyHandle);
    options.set(CURLOPT_URL, _sentUrl.c_str());
    options.set(CURLOPT_PRIVATE, static_cast<void*>(this));
    options.set(CURLOPT_WRITEFUNCTION, &HttpRequestTaskCURL::_cbWriteFunction);
    options.set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    options.set(CURLOPT_XFERINFOFUNCTION, &HttpRequestTaskCURL::_cbXRefInfoFunction);
    options.set(CURLOPT_XFERINFODATA, static_cast<void*>(this));
    options.set(CURLOPT_NOPROGRESS, 0L);
    options.set(CURLOPT_NOSIGNAL, 1L);
    _failureText[0] = '\0';
    options.set(CURLOPT_ERRORBUFFER, static_cast<char*>(_failureText));
    options.set(CURLOPT_PROTOCOLS_STR,
                _sentHttpsOnly ? http_settings::kSecureProtocols : http_settings::kAllowedProtocols);
    options.set(CURLOPT_REDIR_PROTOCOLS_STR,
                _sentHttpsOnly ? http_settings::kSecureProtocols : http_settings::redirectProtocolsFor(_sentUrl));
    options.set(CURLOPT_FOLLOWLOCATION, 1L);
    // A request is never sent on without its body: a POST redirected by a
    // 301, 302 or 303 stays the same POST of the same bytes (libcurl would
    // otherwise turn it into a GET without them, and the server answering
    // the new place would never see what was asked).
    options.set(CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    options.set(CURLOPT_MAXREDIRS, http_settings::kMaxRedirects);
    options.set(CURLOPT_SSL_VERIFYPEER, 1L);
    options.set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!_sentAuthority.empty()) {
        // Only what the setting names: libcurl's default bundle or folder
        // beside it would widen the trust.
        const bool folder = isFolder(_sentAuthority);
        options.set(CURLOPT_CAINFO, folder ? static_cast<const char*>(nullptr) : _sentAuthority.c_str());
        options.set(CURLOPT_CAPATH, folder ? _sentAuthority.c_str() : static_cast<const char*>(nullptr));
    }
    options.set(CURLOPT_CONNECTTIMEOUT, http_settings::kConnectTimeoutSeconds);
    options.set(CURLOPT_LOW_SPEED_LIMIT, http_settings::kLowSpeedBytesPerSecond);
    options.set(CURLOPT_LOW_SPEED_TIME, http_settings::kLowSpeedSeconds);
    if (_sentTimeLimitSeconds > 0) {
        options.set(CURLOPT_CONNECTTIMEOUT, std::min(_sentTimeLimitSeconds, http_settings::kConnectTimeoutSeconds));
        options.set(CURLOPT_TIMEOUT, _sentTimeLimitSeconds);
    }
    // An announced length past the bound fails before any byte is read; the
    // write callback holds an unannounced body to it.
    if (_sentMaxBodyBytes > 0)
        options.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_sentMaxBodyBytes));

    if (!_sentBody.empty()) {
        _headerList = curl.slist_append(nullptr, "Content-Type: text/plain");
        if (!_headerList)
            return CURLE_OUT_OF_MEMORY;
        // The run's own copy, which stays unchanged until the run ends; the
        // size makes libcurl send every byte, zero bytes included.
        options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_sentBody.size()));
        options.set(CURLOPT_POSTFIELDS, static_cast<const void*>(_sentBody.data()));
    } else {
        options.set(CURLOPT_HTTPGET, 1L);
    }
    options.set(CURLOPT_TCP_KEEPALIVE, 1L);
    curl_slist* withKeepAlive = curl.slist_append(_headerList, "Connection: keep-alive");
    if (!withKeepAlive)
        return CURLE_OUT_OF_MEMORY;
    _headerList = withKeepAlive;
    options.set(CURLOPT_HTTPHEADER, _headerList);
    options.set(CURLOPT_HEADER, 0L);
    return options.result();
}

void HttpRequestTaskCURL::startTransfer() {
    setTransferOutcome(-1, -1);
    _sentUrl = getUrl();
    _sentBody = getPostData();
    _sentAuthority = http_settings::certificateAuthority();
    _sentSuccessBodyOnly = getSuccessBodyOnly();
    _sentBodySink = getBodySink();
    _sentHttpsOnly = isHttpsOnly();
    _sentMaxBodyBytes = getMaxBodyBytes();
    _sentTimeLimitSeconds = getTimeLimitSeconds();
    _bodyBytes = 0;
    _stoppedTooLarge = false;
    _refusedErrorPage = false;
    _endsOnMainThread = getEventsOnMainThread() && tasks::mainThreadQueue() != nullptr;
    _progressQueued = false;
    _bodyStarted = false;
    _lastSeenLoaded = 0;
    _lastSeenTotal = 0;
    // The worker's reference for this run, released when the transfer ends.
    addRef();
    if (!http_worker::submit(this)) {
        releaseRef();
        log::error("http: the transfer worker is not running; request not sent");
        refuseTransfer(CURLE_FAILED_INIT);
    }
}

void HttpRequestTaskCURL::refuseTransfer(int curlResult) {
    // This run has no transfer: end it as a failure that no response answered.
    intrusive_ptr<HttpRequestTaskCURL> keep(this);
    _registered = false;
    setTransferOutcome(curlResult, 0);
    fail();
}

void HttpRequestTaskCURL::cancelTransfer() { http_worker::cancel(this); }

void HttpRequestTaskCURL::onTransferDone(long httpStatus, int curlResult, const std::string& reason) {
    // Before the end steps, so that a listener may start the task again.
    _registered = false;
    if (curlResult == CURLE_OK && httpStatus == 200) {
        setTransferOutcome(CURLE_OK, 200);
        complete();
    } else {
        setTransferOutcome(curlResult, static_cast<int>(httpStatus), reason);
        fail();
    }
}

void HttpRequestTaskCURL::releaseTransfer(bool failed) {
    if (_targetHandle) {
        file::close(_targetHandle);
        _targetHandle = nullptr;
        // A partial file is worse than none.
        if (failed)
            file::deleteFile(getTargetFile(), ReportWarning);
    }
}

bool HttpRequestTaskCURL::writeToTargetFile(const char* data, size_t bytes) {
    if (!_targetHandle) {
        _targetHandle = file::open(getTargetFile(), "wb", ReportError);
        if (!_targetHandle)
            return false;
    }
    // libcurl hands at most its buffer size per call, far below 4 GiB.
    if (bytes > std::numeric_limits<uint32_t>::max())
        return false;
    return file::write(_targetHandle, data, static_cast<uint32_t>(bytes)) == bytes;
}

void HttpRequestTaskCURL::reserveForAnnouncedLength() {
    curl_off_t length = -1;
    if (curl_library::functions().easy_getinfo(_easyHandle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
        reserveResponse(static_cast<size_t>(std::min(length, kMaxReservedBody)));
}

bool HttpRequestTaskCURL::answerIsTaken() const {
    if (!_sentSuccessBodyOnly)
        return true;
    // Asked at every write: the status is that of the answer now arriving,
    // after any redirect libcurl followed.
    long status = 0;
    return curl_library::functions().easy_getinfo(_easyHandle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
           status >= 200 && status <= 299;
}

bool HttpRequestTaskCURL::withinBodyBound(size_t bytes) {
    if (_sentMaxBodyBytes > 0 && bytes > _sentMaxBodyBytes - std::min(_bodyBytes, _sentMaxBodyBytes)) {
        _stoppedTooLarge = true;
        return false;
    }
    _bodyBytes += bytes;
    return true;
}

CURLcode HttpRequestTaskCURL::settledResult(CURLcode result) const {
    if (_stoppedTooLarge)
        return static_cast<CURLcode>(kBodyTooLarge);
    // An error page whose bytes were refused is an answer of its status, as
    // one without a body is: no write failed.
    if (_refusedErrorPage)
        return CURLE_OK;
    return result;
}

std::string HttpRequestTaskCURL::failureText(CURLcode settled) const {
    if (settled == kBodyTooLarge && _sentMaxBodyBytes > 0)
        return bodyTooLargeReason(_sentMaxBodyBytes);
    if (_refusedErrorPage)
        return {};
    return _failureText;
}

size_t HttpRequestTaskCURL::_cbWriteFunction(char* data, size_t size, size_t count, void* user) {
    auto* task = static_cast<HttpRequestTaskCURL*>(user);
    const size_t bytes = size * count;
    // No exception may cross libcurl; a short count ends the transfer with a
    // write error, which fails the task.
    try {
        if (!task->answerIsTaken()) {
            task->_refusedErrorPage = true;
            return 0;
        }
        // A short count ends the transfer here: nothing past the bound is read.
        if (!task->withinBodyBound(bytes))
            return 0;
        if (task->_sentBodySink)
            return task->_sentBodySink(std::string_view(data, bytes)) ? bytes : 0;
        if (!task->getTargetFile().empty())
            return task->writeToTargetFile(data, bytes) ? bytes : 0;
        if (!task->_bodyStarted) {
            task->_bodyStarted = true;
            task->reserveForAnnouncedLength();
        }
        task->appendResponse(data, bytes);
        return bytes;
    } catch (...) {
        return 0;
    }
}

int HttpRequestTaskCURL::_cbXRefInfoFunction(void* user, curl_off_t bytesExpected, curl_off_t bytesReceived,
                                             curl_off_t, curl_off_t) {
    auto* task = static_cast<HttpRequestTaskCURL*>(user);
    const int loaded = truncateCount(bytesReceived);
    const int total = truncateCount(bytesExpected);
    try {
        if (!task->_endsOnMainThread) {
            task->dispatchProgress(loaded, total);
            return 0;
        }
        // libcurl calls this many times a second, also while nothing arrives:
        // only news is worth a message, and one queued message per task is enough.
        if (loaded == task->_lastSeenLoaded && total == task->_lastSeenTotal)
            return 0;
        task->_lastSeenLoaded = loaded;
        task->_lastSeenTotal = total;
        task->_queuedLoaded = loaded;
        task->_queuedTotal = total;
        if (!task->_progressQueued.exchange(true)) {
            ThreadMessageQueue* mainQueue = tasks::mainThreadQueue();
            // No reference: the worker's own reference is released only by the
            // end of this transfer, which is queued after this message.
            if (mainQueue)
                mainQueue->postFunction([task] { task->deliverQueuedProgress(); });
            else
                task->_progressQueued = false;
        }
        return 0;
    } catch (...) {
        // A throwing listener (or no memory for the message): this transfer
        // ends as a failure, the worker goes on.
        task->_progressQueued = false;
        return 1;
    }
}

void HttpRequestTaskCURL::deliverQueuedProgress() {
    // Cleared first: figures that arrive from now on need a message of their own.
    _progressQueued = false;
    dispatchProgress(_queuedLoaded.load(), _queuedTotal.load());
}

}  // namespace engine
