#include "engine/process/update_hand_over.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::process {
namespace {

// How often a wait looks at its stop.
constexpr int kStopLookMs = 100;
constexpr const char* kFollowedMark = ":followed";

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

bool HandOverPipe::open(std::string* why) {
    int ends[2];
    // Both ends close on exec at first: a process another thread starts
    // meanwhile never gets the write end, which would keep the new build
    // waiting for that process too. Only the read end is then inherited.
    if (::pipe2(ends, O_CLOEXEC) != 0 || ::fcntl(ends[0], F_SETFD, 0) != 0) {
        if (why)
            *why = std::string("the system gives no pipe: ") + std::strerror(errno);
        return false;
    }
    _read = ends[0];
    _write = ends[1];
    return true;
}

void HandOverPipe::handOver() { closeFd(_write); }

void HandOverPipe::closeReadEnd() { closeFd(_read); }

HandOverPipe::~HandOverPipe() {
    closeFd(_read);
    closeFd(_write);
}

std::string HandOverPipe::environmentEntry(bool followed) const {
    return std::string(kUpdateHandOverVariable) + "=" + std::to_string(::getpid()) + ":" + std::to_string(_read) +
           (followed ? kFollowedMark : "");
}

std::optional<HandOverFrom> takeHandOverFromEnvironment(std::string* why) {
    const char* text = std::getenv(kUpdateHandOverVariable);
    if (!text || !*text)
        return std::nullopt;
    const std::string value = text;
    ::unsetenv(kUpdateHandOverVariable);
    HandOverFrom from;
    char* end = nullptr;
    from.pid = static_cast<pid_t>(std::strtol(value.c_str(), &end, 10));
    if (from.pid <= 0) {
        if (why)
            *why = std::string(kUpdateHandOverVariable) + " names no process: \"" + value + "\"";
        return std::nullopt;
    }
    if (*end != ':')
        return from;
    const long fd = std::strtol(end + 1, &end, 10);
    from.followed = std::string(end) == kFollowedMark;
    struct stat info {};
    const int flags = fd >= 0 && fd <= 1 << 20 && (!*end || from.followed) ? ::fcntl(static_cast<int>(fd), F_GETFL) : -1;
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY || ::fstat(static_cast<int>(fd), &info) != 0 ||
        !S_ISFIFO(info.st_mode)) {
        if (why)
            *why = std::string(kUpdateHandOverVariable) + " names no hand-over pipe: \"" + value + "\"";
        return std::nullopt;
    }
    from.fd = static_cast<int>(fd);
    ::fcntl(from.fd, F_SETFD, FD_CLOEXEC);
    return from;
}

bool waitForHandOver(HandOverFrom& from, const std::function<bool()>& stopped) {
    if (from.fd < 0)
        return true;  // nothing to wait for: the data folder's own wait holds
    bool letGo = false;
    while (!(stopped && stopped())) {
        pollfd entry{from.fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, kStopLookMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;
        // The end of file, or a byte that no build writes: the pipe is
        // drained either way, and only the end of file ends the wait.
        char bytes[64];
        const ssize_t got = ready > 0 ? ::read(from.fd, bytes, sizeof bytes) : 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            letGo = true;
            break;
        }
    }
    closeFd(from.fd);
    return letGo;
}

}  // namespace engine::process
