#include "script/clock.h"

#include <cerrno>
#include <ctime>

namespace script {

namespace {

ClockStartRecord g_start;

int64_t systemClockMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t nanoseconds = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return nanoseconds / 1000000;
}

// Taken before main so that every clock counts from process start.
struct ClockStartRecorder {
    ClockStartRecorder() { recordClockStart(); }
} g_recorder;

}  // namespace

void recordClockStart() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    g_start.monotonicSeconds = now.tv_sec;
    g_start.monotonicNanoseconds = now.tv_nsec;
    g_start.systemMilliseconds = systemClockMs();
}

const ClockStartRecord& clockStart() { return g_start; }

namespace detail {

int64_t elapsedMs64(const ClockStartRecord& start, int64_t nowSeconds, int64_t nowNanoseconds) {
    // The nanosecond difference may be negative; truncation toward zero keeps it so.
    return (nowSeconds - start.monotonicSeconds) * 1000 + (nowNanoseconds - start.monotonicNanoseconds) / 1000000;
}

uint32_t elapsedMs32(const ClockStartRecord& start, int64_t nowSeconds, int64_t nowNanoseconds) {
    // 32-bit arithmetic on purpose: the seconds product wraps modulo 2^32.
    uint32_t seconds = static_cast<uint32_t>(nowSeconds - start.monotonicSeconds);
    int32_t nanoseconds = static_cast<int32_t>(nowNanoseconds - start.monotonicNanoseconds);
    return seconds * 1000u + static_cast<uint32_t>(nanoseconds / 1000000);
}

}  // namespace detail

uint32_t getTickMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return detail::elapsedMs32(g_start, now.tv_sec, now.tv_nsec);
}

int64_t getTickMs64() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return detail::elapsedMs64(g_start, now.tv_sec, now.tv_nsec);
}

int64_t getSystemTimeMs() { return systemClockMs(); }

int64_t getSystemTimeMsSinceStart() { return getSystemTimeMs() - g_start.systemMilliseconds; }

void sleepMs(uint32_t ms) {
    if (ms == 0)
        return;
    timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal may cut the sleep short; sleep on for what remains.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace script
