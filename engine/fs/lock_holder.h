#pragma once
// Which process holds a lock that refused this one, for the refusal's line:
// the system lists the holders of file locks (/proc/locks), the open
// descriptors of each process of the same user (/proc/<pid>/fd), and the
// program of each (/proc/<pid>/exe).
#include <sys/stat.h>

#include <functional>
#include <string>

namespace engine::file {

// The process that holds the flock of the file (or folder) `locked`
// describes; 0 when the system does not list it. The list names the
// process that took the lock: when that one has ended while a process it
// made keeps the lock's descriptor, the keeper is looked for among the
// descriptors of the user's processes.
long flockHolderOf(const struct stat& locked);

// The first process with a descriptor `holds` says yes to (given the
// descriptor's path, "/proc/4242/fd/7"); 0 when none. A process whose
// first thread has ended while another still runs (a process being killed
// as it ends its threads) lists no descriptor of its own: its threads'
// lists are looked at then. The calling process counts only when no other
// holds it (a child made by fork holds its parent's descriptors).
long processWithDescriptor(const std::function<bool(const std::string& descriptor)>& holds);

// Whether the process is ending: its first thread has ended (a zombie,
// collected or not), or it is gone.
bool processEnding(long pid);

// "pid 4242, /opt/term/quva", or "pid 4242" when its program cannot be
// read (another user's process, or one that is ending).
std::string processText(long pid);

}  // namespace engine::file
