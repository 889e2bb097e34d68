#include "engine/platform/swap_rate_limit.h"

namespace engine::platform {

bool SwapRateLimit::needed(std::string_view videoDriver, int askedInterval, int reportedInterval) {
    if (askedInterval == 0)
        return false;
    return videoDriver == "offscreen" || videoDriver == "dummy" || reportedInterval == 0;
}

void SwapRateLimit::start(int framesPerSecond) {
    if (framesPerSecond <= 0)
        framesPerSecond = kDefaultFramesPerSecond;
    _period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / framesPerSecond;
    _started = false;
}

SwapRateLimit::Clock::duration SwapRateLimit::afterSwap(Clock::time_point now) {
    if (!active())
        return Clock::duration::zero();
    if (!_started || now >= _next) {
        // The first frame, or one that came late: the next one's turn is a
        // period from now.
        _started = true;
        _next = now + _period;
        return Clock::duration::zero();
    }
    const Clock::duration wait = _next - now;
    _next += _period;
    return wait;
}

}  // namespace engine::platform
