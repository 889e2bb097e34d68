/*
 * Keeps one flock on a file of the data folder for the whole process. All calls share a single
 * descriptor guarded by a mutex: it is opened on first use, switched between exclusive and shared,
 * and closed by stopUsingCopies. The expected order is useCopiesAlone, the removal if the answer
 * is Alone, then shareCopies; a process that removes nothing calls useCopies.
 */
#include "bundle/bundle_copies_use.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace bundle {

namespace {

std::mutex& useMutex() {
    static std::mutex mutex;
    return mutex;
}
int& useFd() {
    static int fd = -1;
    return fd;
}

// Caller holds useMutex.
int openLock(const std::string& folder, std::string* why) {
    // An open descriptor is reused whatever folder is passed, so the first folder stays in force
    // until stopUsingCopies.
    int& fd = useFd();
    if (fd >= 0)
        return fd;
    const std::string path = folder + kBundleCopiesLockFile;
    // A flock belongs to the open file, not to the process, so a program started from here would
    // keep the lock held if it inherited the descriptor; O_CLOEXEC prevents that.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 && why)
        *why = path + ": " + std::strerror(errno);
    return fd;
}

// Polls because flock has no timeout of its own. The caller holds the mutex meanwhile, so other
// calls here block for up to `wait` as well.
CopiesUse takeShared(int fd, const std::string& folder, std::chrono::milliseconds wait, std::string* why) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return CopiesUse::Shared;
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        // The deadline is checked after an attempt, so a wait of zero still tries once. Errors
        // other than a held lock end the loop immediately.
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= until) {
            if (why)
                *why = folder + kBundleCopiesLockFile + ": " +
                       (error == EWOULDBLOCK ? std::string("still held by a removal of another process")
                                             : std::string(std::strerror(error)));
            return CopiesUse::Unlockable;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

CopiesUse useCopiesAlone(const std::string& folder, std::chrono::milliseconds wait, std::string* why) {
    std::lock_guard lock(useMutex());
    const int fd = openLock(folder, why);
    if (fd < 0)
        return CopiesUse::Unlockable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return CopiesUse::Alone;
    // EWOULDBLOCK means another holder, shared or exclusive; it leads to the shared attempt below,
    // while any other error gives up.
    if (errno != EWOULDBLOCK) {
        if (why)
            *why = folder + kBundleCopiesLockFile + ": " + std::strerror(errno);
        return CopiesUse::Unlockable;
    }
    return takeShared(fd, folder, wait, why);
}

CopiesUse useCopies(const std::string& folder, std::chrono::milliseconds wait, std::string* why) {
    std::lock_guard lock(useMutex());
    const int fd = openLock(folder, why);
    if (fd < 0)
        return CopiesUse::Unlockable;
    return takeShared(fd, folder, wait, why);
}

void shareCopies() {
    std::lock_guard lock(useMutex());
    // Only the keeper of the data folder takes it exclusively, and that is
    // this process: in the moment the change lets go, another process can
    // take it only shared, so this never waits.
    if (useFd() >= 0)
        ::flock(useFd(), LOCK_SH);
}

// Closing the last descriptor of the open file frees its flock, and the -1 makes the next call
// open the file afresh.
void stopUsingCopies() {
    std::lock_guard lock(useMutex());
    if (useFd() >= 0)
        ::close(useFd());
    useFd() = -1;
}

}  // namespace bundle
