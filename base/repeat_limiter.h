#pragma once
// The one rate limit of failure lines that may repeat for ever (a peer that
// refuses, a name that does not resolve, a port in use, a script thread
// whose script fails at every run): no such failure fills the log. Every
// failure is counted; a line goes out for the first one after a success,
// then at most one every `quietMs`, telling how many failures it stands
// for. One thread per limiter.
#include <cstdint>

namespace base {

class RepeatLimiter {
public:
    explicit RepeatLimiter(int64_t quietMs) : _quietMs(quietMs) {}

    // Counts one failure. 0: its line waits; else a line is to be written
    // now, standing for this many failures (those since the last line).
    unsigned admit(int64_t nowMs);
    // For a worker that ticks: the failures counted since the last line
    // once `quietMs` have passed since it (their line is to be written now,
    // although no further failure came), else 0.
    unsigned due(int64_t nowMs);
    // The failures counted since the last line, whatever the time (for the
    // line of a failure that ends: another took its place, or its thread).
    unsigned held() const { return _counted; }
    // After a success: the next failure is written at once.
    void reset() {
        _written = false;
        _counted = 0;
    }

private:
    unsigned take(int64_t nowMs);

    int64_t _quietMs;
    bool _written = false;  // a line went out since the last success
    int64_t _lastAt = 0;
    unsigned _counted = 0;
};

}  // namespace base
