/*
 * Binds the board thread's clock to the process tick, SDL's tick counter and real sleeps, one of
 * which waits on the stop flag.
 */
#include "board/link/board_clock.h"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "script/clock.h"

namespace board {

BoardClock BoardClock::system() {
    return {[] { return script::getTickMs(); }, [] { return uint32_t(SDL_GetTicks()); },
            [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); },
            [](uint32_t ms, const engine::StopFlag& stop) { stop.pauseFor(std::chrono::milliseconds(ms)); }};
}

}  // namespace board
