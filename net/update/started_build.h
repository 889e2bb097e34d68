#pragma once
// The new build that an update started from this process: its build number
// and process id, and the hand-over pipe (engine/process/update_hand_over.h)
// that tells it when it may take the terminal. It outlives the updater: the
// process hands the terminal over only once its release is done.
#include <sys/types.h>

#include <cstdint>
#include <memory>

#include "engine/process/update_hand_over.h"

namespace vek {

class StartedBuild {
public:
    // `followed`: with `waitUpdate` this process ends with the new build
    // instead of before it.
    StartedBuild(int32_t build, pid_t pid, std::unique_ptr<engine::process::HandOverPipe> pipe, bool followed)
        : _build(build), _pid(pid), _pipe(std::move(pipe)), _followed(followed) {}

    int32_t build() const { return _build; }
    pid_t pid() const { return _pid; }
    bool followed() const { return _followed; }

    // The new build may take the terminal now: call once this process has
    // let go of all it kept.
    void handOver() { _pipe->handOver(); }

    // Waits until the new build has ended and gives its wait status; false
    // when it is no child of this process to wait for.
    bool waitForEnd(int& status) const;

private:
    int32_t _build;
    pid_t _pid;
    std::unique_ptr<engine::process::HandOverPipe> _pipe;
    bool _followed;
};

}  // namespace vek
