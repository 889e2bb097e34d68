#pragma once
// Every time in the accounting image is a uint32 count of seconds since
// 2007-03-27 14:38:08 UTC.
#include <cstdint>

namespace board {

inline constexpr int64_t kTimeBase = 1175006288;

// Seconds since the time base; 0 at or before it, and the low 32 bits beyond.
uint32_t toMemoryTime(int64_t unixSeconds);
// Back to Unix seconds.
int64_t toUnixTime(uint32_t memoryTime);

}  // namespace board
