#pragma once
// The one rate limit of a link's failure lines: a failure that repeats for
// ever (a peer that refuses, a name that does not resolve, a port in use, a
// floor larger than a server's limit) fills no log. Every failure is
// counted; a line goes out for the first one after a success, then at most
// one every `quietMs`, telling how many failures it stands for. One worker
// thread per limiter.
#include <cstdint>

namespace vek::int_network {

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

}  // namespace vek::int_network
