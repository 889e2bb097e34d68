#include "engine/fs/lock_holder.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine::file {

// The system lists each lock as "1: FLOCK  ADVISORY  WRITE 4242 08:01:131 0 EOF".
long flockHolderOf(const struct stat& locked) {
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(locked.st_dev), minor(locked.st_dev),
                  static_cast<unsigned long long>(locked.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, advisory, mode, pid, where;
        fields >> number >> kind;
        if (kind == "->")  // a waiter, listed under the holder
            continue;
        fields >> advisory >> mode >> pid >> where;
        if (kind == "FLOCK" && where == device)
            return std::strtol(pid.c_str(), nullptr, 10);
    }
    return 0;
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
