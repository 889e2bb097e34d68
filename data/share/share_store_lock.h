#pragma once
// The store lock: one recursive mutex that guards every read and write of
// every shared container and of the registry of named maps. Each container
// operation takes it for its own length; a caller that needs several
// operations as one step (oxy.share.lock) holds it around them, and may call
// any operation meanwhile, since the same thread takes it again.
//
// A thread may bound its wait for the lock (the main world's thread does, so
// that a script thread that holds the lock for long, or loops under it,
// cannot stop its frames): past the bound its operation fails with
// ShareStoreBusy and changes nothing. Other threads wait as long as it takes.
//
// Lock order beside flat memory: an image lock comes first. A function run
// under a flat-memory LOCK may use the shared structures, oxy.share.lock
// included, since every operation here takes no lock but this one; a
// function run under the store lock (oxy.share.lock) must not touch flat
// memory, or two threads, each holding one lock, could wait for each other.
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace vek {

// The process-wide store lock, built before main and kept until exit.
std::recursive_timed_mutex& shareStoreLock();

// The calling thread's bound on its wait for the store lock; none (the
// default): it waits as long as it takes.
void setShareStoreWait(std::optional<std::chrono::milliseconds> bound);
std::optional<std::chrono::milliseconds> shareStoreWait();

// The failure of an operation whose thread waited its bound for the lock.
class ShareStoreBusy : public std::runtime_error {
public:
    explicit ShareStoreBusy(std::chrono::milliseconds bound);
};

// Holds the store lock for its scope, within the calling thread's bound.
class ShareStoreGuard {
public:
    explicit ShareStoreGuard(std::recursive_timed_mutex& lock);
    ~ShareStoreGuard() { _lock.unlock(); }
    ShareStoreGuard(const ShareStoreGuard&) = delete;
    ShareStoreGuard& operator=(const ShareStoreGuard&) = delete;

private:
    std::recursive_timed_mutex& _lock;
};

}  // namespace vek
