#pragma once
// While an EpollRefusal lives, every epoll_create1 of this test program fails
// with EMFILE ("Too many open files"), as on a cabinet whose descriptor limit
// is reached: the I/O context of a client or server being built gets no
// descriptor, and the build throws through its real path.
//
// The refusal is made at the call rather than by using descriptors up: under
// UndefinedBehaviorSanitizer, a process with no descriptor left has its own
// type checks fail ("invalid vptr" on sound objects), since they read memory
// through a pipe.
namespace network_test {

class EpollRefusal {
public:
    EpollRefusal();
    ~EpollRefusal();
    EpollRefusal(const EpollRefusal&) = delete;
    EpollRefusal& operator=(const EpollRefusal&) = delete;
};

}  // namespace network_test
