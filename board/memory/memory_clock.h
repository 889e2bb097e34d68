#pragma once
// The two clocks of the accounting memory: the monotonic millisecond tick of
// the hand-over rule and the wall clock of every stored time. Tests replace
// them to step time without waiting.
#include <cstdint>
#include <functional>

namespace board {

struct MemoryClock {
    std::function<uint32_t()> tickMs;       // milliseconds since process start
    std::function<int64_t()> unixSeconds;   // the system clock

    // The process's monotonic tick and the system clock.
    static MemoryClock system();
};

}  // namespace board
