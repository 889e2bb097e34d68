/*
 * Everything here watches processes from outside: the waits share one polling loop, and the state
 * of another process is read as text from its /proc entries. An entry that cannot be opened reads
 * as empty text, so a process that is gone matches no program name and counts as not alive.
 */
#include "child_test_support.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace process_test {

bool pollUntil(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
        // The limit is looked at only after a failed check, so the condition is tried at least
        // once and again after the last sleep.
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::optional<int> awaitExit(engine::process::ChildProcess& child) {
    std::optional<int> status;
    pollUntil([&] { return (status = child.exitStatus()).has_value(); });
    return status;
}

bool awaitProgram(pid_t pid, const std::string& program) {
    return pollUntil([&] { return readFile("/proc/" + std::to_string(pid) + "/comm") == program + "\n"; });
}

std::string makeScratchFolder(const std::string& leaf) {
    static int counter = 0;
    // The process id keeps parallel test programs apart, the counter the calls within one.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("process-test-" + std::to_string(getpid()) + "-" +
                                          std::to_string(++counter)) /
                                         leaf;
    std::filesystem::create_directories(folder);
    return folder.string();
}

void removeScratchFolder(const std::string& folder) {
    // Removes the numbered folder above `leaf`, so pass only a path that makeScratchFolder gave.
    std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool processAlive(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
        return false;
    // The state follows the command name in parentheses, which may hold spaces.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace process_test
