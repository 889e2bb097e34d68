/*
 * Builds the default pair of clocks: the process tick, and the system clock's time since its
 * epoch, cut to whole seconds.
 */
#include "board/memory/memory_clock.h"

#include <chrono>

#include "script/clock.h"

namespace board {

MemoryClock MemoryClock::system() {
    return {[] { return script::getTickMs(); },
            [] {
                return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count());
            }};
}

}  // namespace board
