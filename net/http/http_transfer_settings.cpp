#include "net/http/http_transfer_settings.h"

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

}  // namespace engine::http_settings
