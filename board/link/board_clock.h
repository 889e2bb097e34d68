#pragma once
// The clocks and the pause of the board thread. The program uses the
// process's monotonic tick, SDL's tick counter and a real sleep; tests pass
// a fake tick that moves only when they say, so turns run without waiting.
#include <cstdint>
#include <functional>

namespace board {

struct BoardClock {
    // Milliseconds since process start (turn timing, meter pulses); a
    // reading of 0 is taken as 0xFFFFFFFF by the users.
    std::function<uint32_t()> tickMs;
    // SDL's tick count: the heartbeat's host time and the lamp blink phase.
    std::function<uint32_t()> sdlTicks;
    // Sleeps the calling thread.
    std::function<void(uint32_t ms)> pause;

    static BoardClock system();
};

}  // namespace board
