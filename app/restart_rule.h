#pragma once
// How often a failing frame loop may be restarted: the process gives up at
// the third failure that follows its predecessor within 10 000 ms. Kept apart
// from the release so that the counting can be checked with chosen clocks.
#include <cstdint>

namespace host {

class RestartRule {
public:
    // Failures at most this far apart count as one run of failures.
    static constexpr uint32_t kWindowMs = 10000;
    static constexpr int kGiveUpCount = 3;

    // Counts a failure at the tick `now` (SDL's 32-bit millisecond counter;
    // the difference is taken modulo 2^32, so a wrapped counter still
    // measures correctly). True when the process should give up.
    bool onFailure(uint32_t now);
    int count() const { return _count; }

private:
    bool _started = false;
    uint32_t _previous = 0;
    int _count = 0;
};

}  // namespace host
