#pragma once
// Where the host starts the programs scripts ask for: a new process whose group
// is its own (so that it and everything it starts can be signalled together),
// that inherits none of the host's descriptors above 2 (the host's sockets,
// lock files and pipes stay the host's), whose signal mask is empty and whose
// usual terminating signals act by default, whatever the host ignores or
// blocks; standard input, output, error and the environment are the host's.
#include <sys/types.h>

#include <string>
#include <vector>

namespace engine::process {

struct SpawnOutcome {
    pid_t pid = -1;  // the child, or -1 when it was not started
    int error = 0;   // errno of the failure, 0 when started
};

// Runs argv[0] (a path: nothing is looked up on PATH) with argv. An empty
// argv is refused with EINVAL. A program that cannot be run is a failure
// here, with its errno. Needs glibc 2.34 or later (posix_spawn's close-from
// action), as the pidfd watch of the children needs 2.36.
SpawnOutcome spawnInNewGroup(const std::vector<std::string>& argv);

}  // namespace engine::process
