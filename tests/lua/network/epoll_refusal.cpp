#include "epoll_refusal.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> refusing{false};

}  // namespace

// Takes the C library's place for the whole program; the system call itself
// when no refusal lives.
extern "C" int epoll_create1(int flags) {
    if (refusing.load()) {
        errno = EMFILE;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_epoll_create1, flags));
}

namespace network_test {

EpollRefusal::EpollRefusal() { refusing = true; }

EpollRefusal::~EpollRefusal() { refusing = false; }

}  // namespace network_test
