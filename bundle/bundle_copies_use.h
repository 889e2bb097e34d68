#pragma once
// Which terminal processes use the data folder's copies of bundles and
// items now. Every process of the user that fetches into data/ (the game,
// its top screen, another installation's) holds a shared lock on one file
// of the data folder from its start to its end; the start that removes
// unnamed copies (bundle_copies_tidy.h) holds it exclusively meanwhile, so
// that no copy is removed while another process may be writing it, and no
// process starts fetching before a removal under way has ended. The system
// frees the lock however a process ends.
#include <chrono>
#include <string>

namespace bundle {

// The lock's file in the data folder.
constexpr const char* kBundleCopiesLockFile = "bundle-copies.lock";

enum class CopiesUse {
    Alone,       // held exclusively: no other process uses the copies
    Shared,      // held shared beside other processes
    Unlockable,  // the file could not be opened or locked: nothing is held
};

// Takes the lock of `folder` (with its trailing "/") exclusively when no
// other process holds it: Alone, else Shared once every exclusive holder has
// let go (waited for up to `wait`, polled, since a removal under way takes
// moments), or Unlockable with `why` set.
CopiesUse useCopiesAlone(const std::string& folder, std::chrono::milliseconds wait, std::string* why);
// Takes it shared, as above: never Alone.
CopiesUse useCopies(const std::string& folder, std::chrono::milliseconds wait, std::string* why);
// After Alone: the lock becomes shared, for the process's run.
void shareCopies();
// Lets go of the lock (tests).
void stopUsingCopies();

}  // namespace bundle
