#pragma once
// Keeps a failure that repeats for ever (a peer that does not resolve, a
// port in use) from filling the log: a text is let through when it differs
// from the last one or when `quietMs` have passed since that was let
// through. One worker thread per limiter.
#include <cstdint>
#include <string>

namespace vek::int_network {

class RepeatLimiter {
public:
    explicit RepeatLimiter(int64_t quietMs) : _quietMs(quietMs) {}

    // True when the text is to be written now.
    bool admit(const std::string& text, int64_t nowMs);
    // After a success: the next failure is written whatever its text.
    void reset() { _last.clear(); }

private:
    int64_t _quietMs;
    std::string _last;
    int64_t _lastAt = 0;
};

}  // namespace vek::int_network
