#include "base/config_download.h"

#include <algorithm>

namespace base {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

bool isCodeUrlAllowed(std::string_view url, bool allowPlainHttp) {
    if (startsWithNoCase(url, "https://"))
        return url.size() > 8;
    return allowPlainHttp && startsWithNoCase(url, "http://") && url.size() > 7;
}

std::string urlForLog(const std::string& url) {
    std::string result = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = result.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = std::min(result.find('/', hostStart), result.size());
    const size_t at = result.rfind('@', hostEnd == 0 ? 0 : hostEnd - 1);
    if (at != std::string::npos && at >= hostStart && at < hostEnd)
        result.erase(hostStart, at + 1 - hostStart);
    return result;
}

std::string httpRxErrorLine(int transferCode, int httpStatus, const std::string& url, const std::string& reason) {
    std::string line =
        "http rx error=" + std::to_string(transferCode) + " code=" + std::to_string(httpStatus) + " url=" + url;
    if (!reason.empty())
        line += " reason=" + reason;
    return line;
}

namespace {

// The transfer library's results an operator tells apart.
constexpr int kResolveFailed = 6;
constexpr int kConnectFailed = 7;
constexpr int kTimedOut = 28;
constexpr int kTooLarge = 63;

bool isCertificateFault(int code) {
    // TLS connect, peer certificate, CA file, key, certificate status and pinning faults.
    for (const int tls : {35, 51, 53, 54, 58, 59, 60, 64, 66, 77, 80, 82, 83, 90, 91})
        if (code == tls)
            return true;
    return false;
}

std::string withWords(std::string cause, const std::string& words) {
    return words.empty() ? cause : cause + " (" + words + ")";
}

}  // namespace

std::string describeFetchFailure(const ConfigFetchResult& result) {
    if (!result.refusal.empty())
        return result.refusal;
    if (result.ok)
        return "an empty answer";
    const int code = result.transferCode;
    if ((code == 0 || code == 22) && result.httpStatus > 0)
        return "HTTP status " + std::to_string(result.httpStatus);
    if (code == kConnectFailed)
        return withWords("connection refused or server unreachable", result.transferError);
    if (code == kTimedOut)
        return withWords("time-out: the server did not answer in time", result.transferError);
    if (code == kResolveFailed)
        return withWords("the host name does not resolve", result.transferError);
    if (code == kTooLarge)
        return withWords("the answer is too large", result.transferError);
    if (isCertificateFault(code))
        return withWords("the https connection is refused", result.transferError);
    return withWords("transfer error " + std::to_string(code), result.transferError);
}

std::string configFailureLine(const std::string& url, const ConfigFetchResult& result) {
    return "the configuration " + urlForLog(url) + " is not downloaded: " + describeFetchFailure(result);
}

}  // namespace base
