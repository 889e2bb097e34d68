/*
 * Waits for the started process to end, retrying when a signal interrupts the wait.
 */
#include "net/update/started_build.h"

#include <sys/wait.h>

#include <cerrno>

namespace vek {

bool StartedBuild::waitForEnd(int& status) const {
    for (;;) {
        if (::waitpid(_pid, &status, 0) == _pid)
            return true;
        if (errno != EINTR)
            return false;
    }
}

}  // namespace vek
