/*
 * Opens both ends of a pseudo-terminal, with send and receive working on the master as the peer. A
 * failed open or write throws, while receive simply returns what it got. closeMaster sets both
 * descriptors to -1 after closing them, so a test may hang up early and the destructor may call it
 * again.
 */
#include "tests/devices/pty_pair.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace devices::testing {

PtyPair::PtyPair() {
    char name[256] = {};
    if (::openpty(&_master, &_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    _path = name;
    // Raw mode stops the terminal from echoing, translating line ends or holding bytes back for a
    // full line.
    termios raw{};
    ::tcgetattr(_master, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(_master, TCSANOW, &raw);
}

PtyPair::~PtyPair() {
    closeMaster();
    if (_slave >= 0)
        ::close(_slave);
}

void PtyPair::send(const std::vector<uint8_t>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(_master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            throw std::runtime_error("pty write failed");
        done += size_t(n);
    }
}

std::vector<uint8_t> PtyPair::receive(size_t atLeast, int waitMs) const {
    std::vector<uint8_t> got;
    // Each pass counts as 5 ms even when poll returns sooner, so a waitMs of 1000 allows at most
    // 200 passes.
    for (int waited = 0; got.size() < atLeast && waited < waitMs; waited += 5) {
        pollfd p{_master, POLLIN, 0};
        if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
            uint8_t chunk[4096];
            const ssize_t n = ::read(_master, chunk, sizeof chunk);
            if (n > 0)
                got.insert(got.end(), chunk, chunk + n);
        }
    }
    return got;
}

void PtyPair::closeMaster() {
    if (_master >= 0)
        ::close(_master);
    _master = -1;
    // The slave is closed too: a hang-up reaches a reader only once no one
    // else holds the slave open.
    if (_slave >= 0)
        ::close(_slave);
    _slave = -1;
}

}  // namespace devices::testing
