/*
 * Keeps one process-wide shared pointer behind a mutex. A caller of current() gets its own
 * reference, so a service replaced meanwhile lives on until that caller lets go.
 */
#include "base/update_service.h"

#include <mutex>

namespace base {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<UpdateService> service;
};

Installed& installed() {
    static Installed slot;
    return slot;
}

}  // namespace

std::shared_ptr<UpdateService> UpdateService::current() {
    Installed& slot = installed();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.service;
}

void UpdateService::setCurrent(std::shared_ptr<UpdateService> service) {
    Installed& slot = installed();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.service = std::move(service);
}

}  // namespace base
