#pragma once
// The store lock: one recursive mutex that guards every read and write of
// every shared container and of the registry of named maps. Each container
// operation takes it for its own length; a caller that needs several
// operations as one step (oxy.share.lock) holds it around them, and may call
// any operation meanwhile, since the same thread takes it again.
//
// Lock order beside flat memory: the store lock comes first. A script
// function run under the store lock (oxy.share.lock) may take a flat-memory
// image lock (LOCK); code that holds an image lock must not take the store
// lock (no oxy.share inside a LOCK function), or two threads, each holding
// one lock, would wait for each other.
#include <mutex>

namespace vek {

// The process-wide store lock, built before main and kept until exit.
std::recursive_mutex& shareStoreLock();

using ShareStoreGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace vek
