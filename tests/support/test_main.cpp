// The main of every test program. It runs the tests as GoogleTest's own main
// does; when VEK_TEST_RESULTS names a folder, it also leaves there one file per
// finished test case, named after the case ('/' written as '%'), holding
// "passed", "skipped" or "failed" on its first line and the failures' texts
// after it. tests/support/batched_test runs a whole program once that way and
// then answers each case's CTest entry from its file, so that CTest still
// lists and reports every case without starting the program once per case.
//
// It also ends a run in which a thread outlives main (see
// checkNoThreadOutlivesMain below), and gives AddressSanitizer the one
// default its leak check at exit needs (__asan_default_options below).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/core/address_sanitizer.h"

namespace {

class ResultFiles : public testing::EmptyTestEventListener {
public:
    explicit ResultFiles(std::string folder) : folder_(std::move(folder)) {}

    void OnTestEnd(const testing::TestInfo& test) override {
        std::string name = std::string(test.test_suite_name()) + "." + test.name();
        for (char& c : name)
            if (c == '/') c = '%';
        const testing::TestResult& result = *test.result();
        // Written aside and renamed, so that a file, once there, is whole.
        const std::string path = folder_ + "/" + name;
        const std::string partial = path + ".partial";
        {
            std::ofstream out(partial, std::ios::trunc);
            out << (result.Failed() ? "failed" : result.Skipped() ? "skipped" : "passed") << '\n';
            for (int i = 0; i < result.total_part_count(); ++i) {
                const testing::TestPartResult& part = result.GetTestPartResult(i);
                if (part.file_name())
                    out << part.file_name() << ':' << part.line_number() << ": ";
                out << (part.failed() ? "Failure" : "Skipped") << '\n' << part.message() << '\n';
            }
        }
        std::rename(partial.c_str(), path.c_str());
    }

private:
    std::string folder_;
};

// The threads of the process other than the calling one, as "<id> (<name>)",
// separated by spaces; empty when there are none. Plain system calls only:
// it runs after the static objects (the streams' among them) are gone.
std::string otherThreads() {
    std::string found;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return found;
    const std::string self = std::to_string(syscall(SYS_gettid));
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.' || self == entry->d_name)
            continue;
        char name[64] = {};
        const std::string comm = std::string("/proc/self/task/") + entry->d_name + "/comm";
        if (const int fd = open(comm.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            const ssize_t got = read(fd, name, sizeof name - 1);
            name[got > 0 ? got : 0] = '\0';
            name[strcspn(name, "\n")] = '\0';
            close(fd);
        }
        found += std::string(found.empty() ? "" : " ") + entry->d_name + " (" + name + ")";
    }
    closedir(tasks);
    return found;
}

// Every thread is gone before the process's last step: the leak checker's
// scan of every thread's memory, which runs after this. A thread still
// running or winding down there can crash that scan ("Tracer caught signal
// 11"), at random and on a loaded machine; one that outlives a static object
// it uses reads freed memory. Here either fails every time, with the
// thread's name. Registered before any static object is made, this runs
// after all their destructors and after the exit handlers of the libraries
// loaded later (the GL driver joins its shader cache writer in one). A
// joined thread may still be leaving the kernel, which takes a while on a
// loaded machine, so the check waits for the others to go, for ten seconds
// at most.
[[maybe_unused]] void checkNoThreadOutlivesMain() {
    std::string left = otherThreads();
    for (int waited = 0; !left.empty() && waited < 1000; ++waited) {
        usleep(10000);
        left = otherThreads();
    }
    if (left.empty())
        return;
    const std::string text = "test program: threads outlived main and the static objects: " + left + "\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    _exit(3);
}

// ThreadSanitizer keeps a background thread of its own to the very end, and
// runs no leak scan at exit, so the check is for the other builds.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEK_TEST_UNDER_TSAN 1
#endif
#endif
#ifndef VEK_TEST_UNDER_TSAN
__attribute__((constructor(101))) void registerThreadCheck() { std::atexit(checkNoThreadOutlivesMain); }
#endif

}  // namespace

#if VEK_ADDRESS_SANITIZER
// The leak check's scan at exit reads every block of dynamic thread-local
// storage it saw handed out. The runtime of this compiler guesses a block's
// bounds from a header that only the C library of long ago wrote, at the
// block's start minus 16 bytes, whenever the block begins 16 bytes into a
// page, which an allocator block does now and then (its header is there).
// The scan then reads from a number of the allocator's own as an address
// and crashes ("Tracer caught signal 11"), at random from run to run, after
// every case has passed: seen in the resource tests, whose GL driver's
// libraries take such blocks. Without the interception the blocks are
// still scanned, as blocks the dynamic loader allocated, so nothing they
// hold counts as leaked. ASAN_OPTIONS from the environment still override.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (const char* folder = std::getenv("VEK_TEST_RESULTS"); folder && *folder)
        testing::UnitTest::GetInstance()->listeners().Append(new ResultFiles(folder));
    return RUN_ALL_TESTS();
}
