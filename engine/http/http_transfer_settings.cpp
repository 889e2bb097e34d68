#include "engine/http/http_transfer_settings.h"

#include <cctype>
#include <mutex>

namespace engine::http_settings {
namespace {

// Set from the main thread, read by whichever thread starts a transfer.
std::mutex settingsMutex;
std::string caSetting;

}  // namespace

void setCertificateAuthority(const std::string& fileOrFolder) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    caSetting = fileOrFolder;
}

std::string certificateAuthority() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return caSetting;
}

bool isHttpsUrl(const std::string& url) {
    // Schemes are case-insensitive; libcurl accepts "HTTPS://" too.
    static const std::string secure = "https:";
    if (url.size() < secure.size())
        return false;
    for (size_t i = 0; i < secure.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != secure[i])
            return false;
    return true;
}

const char* redirectProtocolsFor(const std::string& url) {
    return isHttpsUrl(url) ? kSecureProtocols : kAllowedProtocols;
}

}  // namespace engine::http_settings
