#include <cstdint>
#include <limits>

#include "engine/core/text.h"

namespace engine {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

}  // namespace

void addMilliseconds(timespec& time, int64_t milliseconds) {
    // Whole seconds and the remainder separately, so that no product overflows.
    int64_t seconds = milliseconds / 1000;
    int64_t nanoseconds = int64_t(time.tv_nsec) + (milliseconds % 1000) * 1000000;
    // Floor division keeps the nanoseconds in 0..999999999 for either sign.
    int64_t carry = nanoseconds / kNanosecondsPerSecond;
    nanoseconds %= kNanosecondsPerSecond;
    if (nanoseconds < 0) {
        nanoseconds += kNanosecondsPerSecond;
        --carry;
    }
    seconds += carry;
    int64_t total = 0;
    if (__builtin_add_overflow(int64_t(time.tv_sec), seconds, &total)) {
        // Beyond what the seconds can hold: stay at the nearest representable time.
        const bool late = seconds > 0;
        total = late ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
        nanoseconds = late ? kNanosecondsPerSecond - 1 : 0;
    }
    time.tv_sec = static_cast<time_t>(total);
    time.tv_nsec = static_cast<long>(nanoseconds);
}

}  // namespace engine
