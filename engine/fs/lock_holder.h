#pragma once
// Which process holds a lock that refused this one, for the refusal's line:
// the system lists the holders of file locks (/proc/locks), and the program
// of a process of the same user (/proc/<pid>/exe).
#include <sys/stat.h>

#include <string>

namespace engine::file {

// The process that holds the flock of the file (or folder) `locked`
// describes; 0 when the system does not list it.
long flockHolderOf(const struct stat& locked);

// "pid 4242, /opt/term/quva", or "pid 4242" when its program cannot be
// read (another user's process, or one that is ending).
std::string processText(long pid);

}  // namespace engine::file
