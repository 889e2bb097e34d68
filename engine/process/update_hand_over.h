#pragma once
// How an update's new build takes the terminal over from the build that
// started it. The new build starts while the old one still keeps the
// installation (its single-instance lock, its data folder and accounting
// memory), and the old one may run on for as long as its script wants. The
// old build keeps the only write end of a pipe whose read end the new build
// gets; it closes it once it has let go of the installation (or the system
// does when it ends, however it ends). The new build waits for that end of
// file before it takes anything, however long it takes: no build ever runs
// beside the other without its memory.
//
// The new build finds the pipe in one environment variable,
// "QUVA_UPDATE_OF=<old build's pid>:<read descriptor>", with ":followed"
// after it when the old build follows the new one to its end instead of
// ending (`waitUpdate`). A build started by an older build finds the pid
// alone and waits for the data folder a bounded time instead
// (kLegacyHandOverWait).
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace engine::process {

inline constexpr const char* kUpdateHandOverVariable = "QUVA_UPDATE_OF";
inline constexpr std::chrono::milliseconds kLegacyHandOverWait{15000};

// The old build's end of the pipe.
class HandOverPipe {
public:
    // Makes the pipe; false (with `why`) when the system gives none.
    bool open(std::string* why);
    // Closes the write end: the new build may take the installation now.
    void handOver();
    ~HandOverPipe();
    HandOverPipe() = default;
    HandOverPipe(const HandOverPipe&) = delete;
    HandOverPipe& operator=(const HandOverPipe&) = delete;

    // "QUVA_UPDATE_OF=<this process's pid>:<read descriptor>[:followed]",
    // for the new build's environment; the read end is inherited across
    // exec, the write end never.
    std::string environmentEntry(bool followed) const;
    // This process's copy of the read end goes once the new build has its own.
    void closeReadEnd();

private:
    int _read = -1;
    int _write = -1;
};

// What the new build found in its environment.
struct HandOverFrom {
    pid_t pid = 0;
    int fd = -1;  // -1: a build of the older kind started this one
    bool followed = false;
};

// Reads and removes the variable (so that no process this build starts
// inherits it) and keeps the read end out of those processes; nothing when
// this start is no update's. A descriptor that is no pipe's read end (the
// variable set by hand) counts as none: `why` says so.
std::optional<HandOverFrom> takeHandOverFromEnvironment(std::string* why);

// Waits for the old build's end of file, however long it runs; false when
// `stopped` turned true first (looked at every tenth of a second). The
// descriptor is closed either way. True at once without a pipe.
bool waitForHandOver(HandOverFrom& from, const std::function<bool()>& stopped);

}  // namespace engine::process
