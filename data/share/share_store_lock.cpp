#include "data/share/share_store_lock.h"

#include <string>

namespace vek {
namespace {

thread_local std::optional<std::chrono::milliseconds> waitBound;

}  // namespace

std::recursive_timed_mutex& shareStoreLock() {
    // Never destroyed: a container released by a thread that outlives the
    // statics (a script thread left to end by itself) still finds it.
    static std::recursive_timed_mutex* const lock = new std::recursive_timed_mutex();
    return *lock;
}

void setShareStoreWait(std::optional<std::chrono::milliseconds> bound) { waitBound = bound; }

std::optional<std::chrono::milliseconds> shareStoreWait() { return waitBound; }

ShareStoreBusy::ShareStoreBusy(std::chrono::milliseconds bound)
    : std::runtime_error("oxy.share: another thread has held the shared store for more than " +
                         std::to_string(bound.count()) + " ms (oxy.share.setLockWait sets how long to wait)") {}

ShareStoreGuard::ShareStoreGuard(std::recursive_timed_mutex& lock) : _lock(lock) {
    if (!waitBound) {
        _lock.lock();
        return;
    }
    // A hold of this thread's own is taken again at once.
    if (!_lock.try_lock_for(*waitBound))
        throw ShareStoreBusy(*waitBound);
}

}  // namespace vek
