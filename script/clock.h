#pragma once
// The process's millisecond clocks. They count from a start record taken
// before main runs, so "time since start" means since process start, not boot.
#include <cstdint>

namespace script {

// Captured once before main: the monotonic clock and the system clock.
struct ClockStartRecord {
    int64_t monotonicSeconds = 0;
    int64_t monotonicNanoseconds = 0;
    int64_t systemMilliseconds = 0;
};

// Writes the start record; runs as a static initializer and cannot fail.
void recordClockStart();
const ClockStartRecord& clockStart();

// Milliseconds since process start on the monotonic clock, wrapping modulo 2^32.
uint32_t getTickMs();
// Milliseconds since process start on the monotonic clock.
int64_t getTickMs64();
// Milliseconds since the Unix epoch from the system clock.
int64_t getSystemTimeMs();
// getSystemTimeMs minus the start record's system milliseconds; negative when the clock was set back.
int64_t getSystemTimeMsSinceStart();
// Sleeps the given milliseconds in one nanosecond-resolution sleep; 0 returns at once.
void sleepMs(uint32_t ms);

namespace detail {
// The elapsed-time arithmetic of the tick clocks, apart from reading the clock.
int64_t elapsedMs64(const ClockStartRecord& start, int64_t nowSeconds, int64_t nowNanoseconds);
uint32_t elapsedMs32(const ClockStartRecord& start, int64_t nowSeconds, int64_t nowNanoseconds);
}  // namespace detail

}  // namespace script
