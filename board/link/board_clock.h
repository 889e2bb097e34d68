#pragma once
// The clocks and the pauses of the board thread. The program uses the
// process's monotonic tick, SDL's tick counter and real sleeps; tests pass
// a fake tick that moves only when they say, so turns run without waiting.
#include <cstdint>
#include <functional>

#include "engine/core/stop_flag.h"

namespace board {

struct BoardClock {
    // Milliseconds since process start (turn timing, meter pulses); a
    // reading of 0 is taken as 0xFFFFFFFF by the users.
    std::function<uint32_t()> tickMs;
    // SDL's tick count: the heartbeat's host time and the lamp blink phase.
    std::function<uint32_t()> sdlTicks;
    // Sleeps the calling thread: the gaps the board's protocol needs.
    std::function<void(uint32_t ms)> pause;
    // Sleeps the calling thread, less once `stop` is set: the waits between
    // searches for the board, which a stop must not wait out.
    std::function<void(uint32_t ms, const engine::StopFlag& stop)> pauseUnlessStopped;

    static BoardClock system();
};

}  // namespace board
