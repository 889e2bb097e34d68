#pragma once
// Whether a worker thread waits without waking: a worker that polls a flag
// between short sleeps goes back to sleep every few milliseconds, one that
// waits on a condition until it is told sleeps through. Linux only: the
// thread is found by its name and its voluntary context switches are read
// from /proc, so that nothing is timed but the length of a quiet spell.
#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace thread_wakeups {

// The id of the process's one thread of that name, if there is one.
inline std::optional<pid_t> findThread(const std::string& name) {
    std::optional<pid_t> found;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return found;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string comm;
        std::ifstream file(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::getline(file, comm);
        if (comm == name)
            found = pid_t(std::stol(entry->d_name));
    }
    closedir(tasks);
    return found;
}

// Waits, `limit` at most, until the process has a thread of that name (or,
// with `running` false, until it has none any more); the thread's id, or
// none after the time.
inline std::optional<pid_t> awaitThread(const std::string& name, bool running = true,
                                        std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const std::optional<pid_t> found = findThread(name);
        if (found.has_value() == running || std::chrono::steady_clock::now() >= end)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The times the thread has gone to sleep so far; -1 once it has ended.
inline long voluntarySwitches(pid_t thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "voluntary_ctxt_switches:" && status >> value)
            return value;
    }
    return -1;
}

// True once the thread has slept through a whole `quiet` spell without
// waking; false when it kept waking (or ended) for `limit`.
inline bool sleepsThrough(pid_t thread, std::chrono::milliseconds quiet,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    long last = voluntarySwitches(thread);
    while (last >= 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(quiet);
        const long now = voluntarySwitches(thread);
        if (now == last)
            return true;
        last = now;
    }
    return false;
}

}  // namespace thread_wakeups
