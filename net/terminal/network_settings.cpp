/*
 * Holds the process's one NetworkSettings behind a mutex and reads or replaces it whole.
 */
#include "net/terminal/network_settings.h"

#include <mutex>

namespace vek::int_network {
namespace {

std::mutex& settingsMutex() {
    static std::mutex mutex;
    return mutex;
}

NetworkSettings& stored() {
    static NetworkSettings settings;
    return settings;
}

}  // namespace

// Returns a copy made under the lock, so a later set does not change what the caller holds.
NetworkSettings networkSettings() {
    std::lock_guard lock(settingsMutex());
    return stored();
}

void setNetworkSettings(const NetworkSettings& settings) {
    std::lock_guard lock(settingsMutex());
    stored() = settings;
}

bool isLoopbackHost(const std::string& host) { return host == "localhost" || host.rfind("127.", 0) == 0; }

}  // namespace vek::int_network
