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

bool isTextByte(unsigned char c) {
    return c >= 0x20 ? c != 0x7F : c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The answer's start as the line quotes it.
std::string quotedStart(std::string_view body) {
    constexpr size_t kMaxQuoted = 16;
    std::string quoted;
    for (size_t i = 0; i < body.size() && i < kMaxQuoted; ++i) {
        const unsigned char c = static_cast<unsigned char>(body[i]);
        if (c == '\n' || c == '\r')
            break;
        if (c >= 0x20 && c < 0x7F) {
            quoted += static_cast<char>(c);
        } else {
            static const char* const kDigits = "0123456789abcdef";
            quoted += "\\x";
            quoted += kDigits[c >> 4];
            quoted += kDigits[c & 15];
        }
        if (c == '>' && body.front() == '<')
            break;
    }
    return quoted;
}

}  // namespace

std::string configurationAnswerProblem(std::string_view body) {
    if (body.empty())
        return "an empty answer";
    std::string_view text = body;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    const size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos)
        return "an empty answer";
    bool wrong = text[first] == '<';
    for (size_t i = 0; i < text.size() && !wrong; ++i)
        wrong = !isTextByte(static_cast<unsigned char>(text[i]));
    if (!wrong)
        return std::string();
    return "the answer is not a configuration: it starts with '" + quotedAnswerStart(text) + "'";
}

std::string quotedAnswerStart(std::string_view body) {
    const size_t first = body.find_first_not_of(" \t\r\n\v\f");
    return quotedStart(first == std::string_view::npos ? std::string_view() : body.substr(first));
}

std::string configurationRunProblem(std::string_view error) {
    return "the configuration does not run: " + std::string(error.substr(0, error.find('\n')));
}

bool isCodeUrlAllowed(std::string_view url, bool allowPlainHttp) {
    if (startsWithNoCase(url, "https://"))
        return url.size() > 8;
    return allowPlainHttp && startsWithNoCase(url, "http://") && url.size() > 7;
}

std::string plainHttpRefusal(std::string_view what) {
    return "plain http is refused: " + std::string(what) + " come over https unless " + kAllowPlainHttpParameter +
           " = true";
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

std::string describeFetchFailure(const ConfigFetchResult& result) {
    if (!result.refusal.empty())
        return result.refusal;
    if (!result.cause.empty())
        return result.cause;
    if (result.ok)
        return "an empty answer";
    std::string cause = "another transfer fault, transfer error " + std::to_string(result.transferCode);
    return result.transferError.empty() ? cause : cause + " (" + result.transferError + ")";
}

std::string configFailureLine(const std::string& url, const ConfigFetchResult& result) {
    return "the configuration " + urlForLog(url) + " is not downloaded: " + describeFetchFailure(result);
}

}  // namespace base
