#pragma once
// The store lock: one recursive mutex that guards every read and write of
// every shared container and of the registry of named maps. Each container
// operation takes it for its own length; a caller that needs several
// operations as one step (oxy.share.lock) holds it around them, and may call
// any operation meanwhile, since the same thread takes it again.
//
// Lock order beside flat memory: an image lock comes first. A function run
// under a flat-memory LOCK may use the shared structures, oxy.share.lock
// included, since every operation here takes no lock but this one; a
// function run under the store lock (oxy.share.lock) must not touch flat
// memory, or two threads, each holding one lock, could wait for each other.
#include <mutex>

namespace vek {

// The process-wide store lock, built before main and kept until exit.
std::recursive_mutex& shareStoreLock();

using ShareStoreGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace vek
