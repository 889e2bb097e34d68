#pragma once
// Fails one file system call of a piece of code, chosen by its number among
// the calls that code makes on files under one folder, with the error a
// failing disk gives. The calls are caught in the kernel (a seccomp filter
// that hands each file call to a watcher thread), so every library's calls
// are seen as they reach the system, the C library's own (a stream's flush
// at fclose) and the sanitizers' interceptors' alike: a writer added later
// is counted without being named here.
//
// The code runs on a thread of its own under the filter, and so does every
// thread it starts and every program it runs (the filter goes with fork and
// exec); it must have stopped them all when it returns. The calls of other
// threads go straight through.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// One call on a file or folder under the watched folder.
struct FileCall {
    std::string call;  // "openat", "write", "fsync", "rename", ...
    std::string path;  // the file's path below the folder ("saves/accounting.img")
    std::string target;  // a rename's or link's new path below the folder, else ""
    int openFlags = 0;   // an open's flags (O_TRUNC, O_CREAT, ...), else 0
    // "openat saves/accounting.img", with a temporary file's random
    // characters as "*", so that two runs of one save read alike.
    std::string describe() const;
};

// A disk that is slow to flush: once `on` is set, every flush (fsync,
// fdatasync) of a file or folder under the watched folder is answered only
// after `delay`, or, with a delay of 0, not before the code has returned
// (a flush that outlasts the test). The other calls go on meanwhile.
// `held` counts the flushes that began to wait.
struct SlowFlushes {
    std::chrono::milliseconds delay{0};
    std::atomic<bool> on{false};
    std::atomic<int> held{0};
};

// How the chosen call fails: not made at all, or made and then answered
// with the error, as a failing disk may answer a rename it has carried out.
// A call made first is one that names its files by path (a rename, an
// unlink, a folder's creation or removal).
enum class Fault { Instead, AfterTheCall };

class FileCallFaults {
public:
    // `folder` is an absolute path; the calls on it and below it are counted.
    explicit FileCallFaults(std::string folder);

    // Runs `code` and returns the file calls it made under the folder, in
    // their order. The call numbered `failAt` (from 0; -1 for none) is not
    // made and fails with `error` instead; a failed close still releases the
    // descriptor, as the system's does (in this process: a program's stays
    // open until it ends). With Fault::AfterTheCall the call is made first
    // (throws when the chosen call is not one that can be).
    std::vector<FileCall> run(const std::function<void()>& code, int failAt = -1, int error = 0,
                              Fault fault = Fault::Instead) const;

    // The flushes of the runs after this call are slowed as `slow` says
    // (which must outlive them); null for none.
    void slowFlushes(SlowFlushes* slow) { _slow = slow; }

    // In the runs after this call, the call numbered `at` (as `failAt`; -1
    // for none) waits while `meanwhile` runs on the thread that called run
    // (outside the filter), which may change the files under the folder:
    // move the folder away between two calls of a save. The call then goes
    // on as the run says: let through, the system looks its paths up anew;
    // made first (Fault::AfterTheCall), on the absolute paths it named.
    void holdCall(int at, std::function<void()> meanwhile) {
        _holdAt = at;
        _meanwhile = std::move(meanwhile);
    }

    // Whether this system lets a test watch calls so (false in a sandbox
    // that forbids seccomp filters).
    static bool available();

private:
    std::string _folder;
    SlowFlushes* _slow = nullptr;
    int _holdAt = -1;
    std::function<void()> _meanwhile;
};

// The replacements among the calls (a rename of a temporary file over a
// file, temporary_files.h) that a power cut could undo or tear: the
// temporary not flushed before its rename, or the folder not flushed after
// it; described as "rename <temporary> <file>: <what is missing>".
std::vector<std::string> unflushedReplacements(const std::vector<FileCall>& calls);

// The errors of a disk that fails: full, broken, out of descriptors, read-only.
const std::vector<int>& diskErrors();

// VEK_TEST_FILE_FAULTS_REQUIRED is set, and not to "0": scripts/test runs
// where seccomp filters are allowed, and there a guard that cannot watch
// file calls is a broken set-up that a skip would hide.
bool fileFaultsRequired();

}  // namespace test_support

// Ends the case when this system lets no test watch file calls: a skip, or a
// failure where the guard is required. Returns from the calling function, as
// GTEST_SKIP does.
#define VEK_SKIP_WITHOUT_FILE_FAULTS()                                                                   \
    do {                                                                                                 \
        if (!::test_support::FileCallFaults::available()) {                                             \
            if (::test_support::fileFaultsRequired())                                                   \
                GTEST_FAIL() << "this system lets no test watch file calls "                            \
                                "(VEK_TEST_FILE_FAULTS_REQUIRED is set)";                               \
            GTEST_SKIP() << "this system lets no test watch file calls";                                 \
        }                                                                                                \
    } while (false)
