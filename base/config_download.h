#pragma once
// The seam through which the parameter store downloads its main configuration
// from a remote base location. The HTTP task engine plugs a fetcher in here;
// until one is installed, a remote configuration is reported as unavailable.
#include <functional>
#include <string>
#include <string_view>

namespace base {

// Run-state warnings raised by a failed configuration download.
constexpr int kWarningInternet = 1;  // every attempt failed
constexpr int kWarningRxData = 2;    // the server answered with nothing

struct ConfigFetchResult {
    bool ok = false;         // transfer code 0 and HTTP status 200
    std::string body;        // the response bytes when ok
    int transferCode = -1;   // the transfer library's result, -1 before a transfer
    int httpStatus = -1;     // the HTTP status, -1 before a transfer
    std::string transferError;  // the transfer library's words for a failure
    // Why the fetcher refused the URL before any transfer (the https rule);
    // empty when it was tried.
    std::string refusal;
    // What ended a failed transfer, in an operator's words ("HTTP status
    // 404", "connection refused or server unreachable (...)"), as the
    // fetcher's transfer engine tells it; empty after a success.
    std::string cause;
};

// What kept a configuration away, in an operator's words: the fetcher's
// refusal, else the transfer's cause, else "an empty answer" for a success
// without bytes. Never a key: the URL is not part of it.
std::string describeFetchFailure(const ConfigFetchResult& result);

// What is wrong with a configuration server's answer of status 200 that
// cannot be a configuration, which is a text of Lua: "an empty answer" (also
// for one of blanks only), or
// "the answer is not a configuration: it starts with '<html>'" for an
// answer that begins with "<" (a proxy's or a server's HTML page) or holds
// a byte no text holds (a zero byte, a control byte other than the blanks,
// a precompiled chunk), quoted from its first character that is not blank
// to the line's end (at most 16 characters, through the first ">" of a
// page, other bytes as \xNN). Empty for an answer that may be one: whether
// it runs is the script's own error.
std::string configurationAnswerProblem(std::string_view body);

// The start of an answer as the lines quote it: from its first character
// that is not blank to the line's end, at most 16 characters, through the
// first ">" of a page, other bytes as \xNN.
std::string quotedAnswerStart(std::string_view body);

// The cause of an answer that is a text of Lua but does not compile or does
// not run as a configuration: "the configuration does not run: <error>",
// the error's first line (its traceback left out).
std::string configurationRunProblem(std::string_view error);

// The line of a main configuration that could not be downloaded: "the
// configuration <url> is not downloaded: <cause>", the URL as urlForLog
// writes it.
std::string configFailureLine(const std::string& url, const ConfigFetchResult& result);

// The pause, in seconds, between two downloads of the main configuration
// while its server is away (an integer parameter, at least 1).
constexpr const char* kConfigRetryParameter = "config_retry_seconds";
constexpr int kConfigRetryDefaultSeconds = 10;

// The time, in seconds, a try of the main configuration waits for its whole
// answer, connection included, before it ends as a time-out (an integer
// parameter, at least 1).
constexpr const char* kConfigTimeoutParameter = "config_timeout_seconds";
constexpr int kConfigTimeoutDefaultSeconds = 10;

struct ConfigDownloadHooks {
    // Starts one GET of the URL; `done` is called exactly once, on the main thread.
    std::function<void(const std::string& url, std::function<void(ConfigFetchResult)> done)> fetch;
    // Raises a run-state warning (kWarningInternet or kWarningRxData) with a text.
    std::function<void(int type, const std::string& text)> setWarning;
    // A query suffix that makes every request URL differ, defeating caches.
    std::function<std::string()> noCacheQuery;
};

// Remote configurations and script bundles are code: they come only over
// verified https, unless this boolean parameter (default false) explicitly
// allows plain http, e.g. on a closed test network.
constexpr const char* kAllowPlainHttpParameter = "allow_plain_http";
// The CA file or folder that https transfers trust (default: the system's store).
constexpr const char* kCertificateAuthorityParameter = "ca_certificates";

// True when code may be fetched from `url`: an https URL, or an http URL when
// `allowPlainHttp`. Schemes are compared without regard to case; anything
// else (no scheme, file, ftp...) is refused.
bool isCodeUrlAllowed(std::string_view url, bool allowPlainHttp);
// Why a URL isCodeUrlAllowed refuses is refused, for every fetch of code or
// settings alike: "plain http is refused: <what> come over https unless
// allow_plain_http = true" (`what` as "configurations", "builds").
std::string plainHttpRefusal(std::string_view what);

// The URL as it may be written to the log: without user information and
// without query or fragment, which may carry secrets.
std::string urlForLog(const std::string& url);

// The log line of a failed transfer: "http rx error=<transfer code>
// code=<HTTP status> url=<url>", and " reason=<text>" when the transfer
// library said why (a refused certificate names what is wrong with it).
std::string httpRxErrorLine(int transferCode, int httpStatus, const std::string& url, const std::string& reason);

}  // namespace base
