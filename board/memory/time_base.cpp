/*
 * Converts between Unix seconds and the image's 32-bit times: 1175006388 becomes 100 and back.
 */
#include "board/memory/time_base.h"

namespace board {

uint32_t toMemoryTime(int64_t unixSeconds) {
    return unixSeconds <= kTimeBase ? 0 : static_cast<uint32_t>(unixSeconds - kTimeBase);
}

// The sum is made in 64 bits, so even the largest memory time does not overflow.
int64_t toUnixTime(uint32_t memoryTime) { return kTimeBase + memoryTime; }

}  // namespace board
