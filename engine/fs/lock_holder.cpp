#include "engine/fs/lock_holder.h"

#include <dirent.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine::file {
namespace {

// The pid a "/proc" entry names, 0 for any other entry.
long pidOf(const char* entry) {
    char* end = nullptr;
    const long pid = std::strtol(entry, &end, 10);
    return pid > 0 && *end == '\0' ? pid : 0;
}

// Whether a descriptor of `folder` ("/proc/4242/fd") is one `holds` takes;
// `listed` tells whether the folder listed any descriptor at all.
bool anyDescriptor(const std::string& folder, const std::function<bool(const std::string&)>& holds, bool& listed) {
    listed = false;
    DIR* descriptors = ::opendir(folder.c_str());
    if (!descriptors)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(descriptors)) {
        if (entry->d_name[0] == '.')
            continue;
        listed = true;
        if (holds(folder + "/" + entry->d_name)) {
            found = true;
            break;
        }
    }
    ::closedir(descriptors);
    return found;
}

// The descriptors of the threads of a process whose own list is empty.
bool anyThreadDescriptor(long pid, const std::function<bool(const std::string&)>& holds) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* threads = ::opendir(tasks.c_str());
    if (!threads)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(threads)) {
        bool listed = false;
        if (pidOf(entry->d_name) > 0 && anyDescriptor(tasks + "/" + entry->d_name + "/fd", holds, listed)) {
            found = true;
            break;
        }
    }
    ::closedir(threads);
    return found;
}

bool sameFile(const std::string& descriptor, const struct stat& file) {
    struct stat target {};
    return ::stat(descriptor.c_str(), &target) == 0 && target.st_dev == file.st_dev && target.st_ino == file.st_ino;
}

}  // namespace

// The system lists each lock as "1: FLOCK  ADVISORY  WRITE 4242 08:01:131 0 EOF".
long flockHolderOf(const struct stat& locked) {
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(locked.st_dev), minor(locked.st_dev),
                  static_cast<unsigned long long>(locked.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    long taker = 0;
    while (taker == 0 && std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, pid, where;
        fields >> number >> kind;
        if (kind == "->")  // a waiter, listed under the holder
            continue;
        fields >> advisory >> mode >> pid >> where;
        if (kind == "FLOCK" && where == device)
            taker = std::strtol(pid.c_str(), nullptr, 10);
    }
    if (taker <= 0 || !processEnding(taker))
        return taker;
    const long keeper = processWithDescriptor([&](const std::string& d) { return sameFile(d, locked); });
    return keeper > 0 ? keeper : taker;
}

long processWithDescriptor(const std::function<bool(const std::string& descriptor)>& holds) {
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return 0;
    // The asking process is the holder only when no other is: a process
    // made by fork holds its parent's descriptors too, and its parent is the
    // one that took what they hold.
    const long self = ::getpid();
    long holder = 0;
    bool selfHolds = false;
    while (const dirent* entry = ::readdir(processes)) {
        const long pid = pidOf(entry->d_name);
        if (pid <= 0)
            continue;
        bool listed = false;
        if (anyDescriptor("/proc/" + std::string(entry->d_name) + "/fd", holds, listed) ||
            (!listed && anyThreadDescriptor(pid, holds))) {
            if (pid == self) {
                selfHolds = true;
                continue;
            }
            holder = pid;
            break;
        }
    }
    ::closedir(processes);
    return holder > 0 ? holder : (selfHolds ? self : 0);
}

// "/proc/<pid>/stat" reads "4242 (quva) S ...": the state follows the
// program's name in parentheses, which may hold any character.
bool processEnding(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size())
        return true;
    const char state = text[close + 2];
    return state == 'Z' || state == 'X';
}

std::string processText(long pid) {
    std::string text = "pid " + std::to_string(pid);
    char program[4096];
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(exe.c_str(), program, sizeof program - 1);
    if (length > 0)
        text += ", " + std::string(program, static_cast<size_t>(length));
    return text;
}

}  // namespace engine::file
