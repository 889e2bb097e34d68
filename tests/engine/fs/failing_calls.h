#pragma once
// A system call failed on purpose, through the real code path, as a disk or
// a descriptor limit fails it: the program's own open, fsync, read, write and rename take
// the place of the C library's for every call the program's code makes (the
// library's internal calls, such as mkostemp's, are not affected) and go
// straight to the kernel unless a failure is armed for that call. Include
// this header in one file of a test program only: it defines those calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace failing_calls {

enum class Call {
    OpenFolder,   // open with O_DIRECTORY (a folder opened for its flush)
    FlushFolder,  // fsync of a folder
    OpenFile,     // open of anything else
    Read,         // read
    Write,        // write
    Rename,       // rename, refused (nothing renamed); the path is the new name
    // rename made, and then answered with the error, as a failing disk may
    RenameTakingPlace,
};

namespace detail {

struct Armed {
    Call call = Call::Read;
    int errorNumber = 0;
    std::string pathPart;
    int remaining = 0;
};

inline std::mutex& mutex() {
    static std::mutex m;
    return m;
}
inline Armed& armed() {
    static Armed a;
    return a;
}
inline std::atomic<bool>& anyArmed() {
    static std::atomic<bool> any{false};
    return any;
}

inline std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const long size = ::syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target - 1);
    return size > 0 ? std::string(target, static_cast<size_t>(size)) : std::string();
}

inline bool isFolder(int fd) {
    struct stat info {};
    return ::syscall(SYS_fstat, fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether this call is to fail; sets errno when it is.
template <class Path>
bool shouldFail(Call call, Path&& path) {
    if (!anyArmed().load(std::memory_order_acquire))
        return false;
    std::lock_guard hold(mutex());
    Armed& a = armed();
    if (a.remaining == 0 || a.call != call || path().find(a.pathPart) == std::string::npos)
        return false;
    if (a.remaining > 0 && --a.remaining == 0)
        anyArmed().store(false, std::memory_order_release);
    errno = a.errorNumber;
    return true;
}

inline int open(const char* path, int flags, mode_t mode) {
    const Call call = (flags & O_DIRECTORY) != 0 ? Call::OpenFolder : Call::OpenFile;
    if (shouldFail(call, [path] { return std::string(path ? path : ""); }))
        return -1;
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

}  // namespace detail

// The next `times` calls of that kind whose path contains `pathPart` fail
// with the errno given (times < 0: every one until disarm).
inline void arm(Call call, int errorNumber, std::string pathPart, int times = 1) {
    std::lock_guard hold(detail::mutex());
    detail::armed() = {call, errorNumber, std::move(pathPart), times};
    detail::anyArmed().store(times != 0, std::memory_order_release);
}

inline void disarm() { arm(Call::Read, 0, {}, 0); }

// Whether every armed failure has been used.
inline bool spent() {
    std::lock_guard hold(detail::mutex());
    return detail::armed().remaining == 0;
}

}  // namespace failing_calls

extern "C" {

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(rest, int)) : 0;
    va_end(rest);
    return failing_calls::detail::open(path, flags, mode);
}

int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int fsync(int fd) {
    using namespace failing_calls;
    if (detail::isFolder(fd) && detail::shouldFail(Call::FlushFolder, [fd] { return detail::pathOf(fd); }))
        return -1;
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

ssize_t read(int fd, void* buffer, size_t size) {
    using namespace failing_calls;
    if (detail::shouldFail(Call::Read, [fd] { return detail::pathOf(fd); }))
        return -1;
    return ::syscall(SYS_read, fd, buffer, size);
}

int rename(const char* from, const char* to) {
    using namespace failing_calls;
    const auto target = [to] { return std::string(to ? to : ""); };
    if (detail::shouldFail(Call::Rename, target))
        return -1;
    if (detail::shouldFail(Call::RenameTakingPlace, target)) {
        const int error = errno;
        ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0);
        errno = error;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

ssize_t write(int fd, const void* buffer, size_t size) {
    using namespace failing_calls;
    if (detail::shouldFail(Call::Write, [fd] { return detail::pathOf(fd); }))
        return -1;
    return ::syscall(SYS_write, fd, buffer, size);
}

}  // extern "C"
