#pragma once
// Takes every descriptor this process may still open, for as long as the
// object lives, so that whatever the code under test opens meanwhile fails
// with EMFILE ("Too many open files"), as on a cabinet whose descriptor
// limit is reached. The soft limit is lowered for the while, so that filling
// it takes a few hundred descriptors whatever the machine's limit.
// Under UndefinedBehaviorSanitizer a type the process first meets while no
// descriptor is left is reported as "invalid vptr" on a sound object ("memory
// cannot be printed"): its type check reads unknown memory through a pipe it
// then cannot open. A test meets the types of what it runs here beforehand.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace test_support {

class DescriptorsUsedUp {
public:
    DescriptorsUsedUp() {
        ::getrlimit(RLIMIT_NOFILE, &_saved);
        rlimit lowered = _saved;
        lowered.rlim_cur = std::min<rlim_t>(_saved.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            _taken.push_back(fd);
    }
    ~DescriptorsUsedUp() {
        for (const int fd : _taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &_saved);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    rlimit _saved{};
    std::vector<int> _taken;
};

}  // namespace test_support
