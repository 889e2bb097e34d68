#pragma once
// The new build that an update started from this process: its build number
// and the process of the hand-over (engine/process/update_hand_over.h). It
// outlives the updater: the process hands the terminal over only once its
// release is done.
#include <cstdint>
#include <memory>

#include "engine/process/update_hand_over.h"

namespace vek {

class StartedBuild {
public:
    StartedBuild(int32_t build, std::unique_ptr<engine::process::NewBuild> process)
        : _build(build), _process(std::move(process)) {}

    int32_t build() const { return _build; }
    pid_t pid() const { return _process->pid(); }
    // This process ends with the new build instead of before it.
    bool followed() const { return _process->followed(); }
    engine::process::NewBuild& process() { return *_process; }

private:
    int32_t _build;
    std::unique_ptr<engine::process::NewBuild> _process;
};

}  // namespace vek
