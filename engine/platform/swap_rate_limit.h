#pragma once
// Holds frames to the display's rate when the buffer swap does not: an
// off-screen or dummy video driver, or a driver that refused the swap
// interval, returns from every swap at once, and the frame loop would draw
// as fast as the CPUs allow (an empty scene under the off-screen driver kept
// five of them busy). After each swap the limit tells how long to wait for
// the next frame's turn, one display period after the last one's; a frame
// that came late starts the count again from itself instead of hurrying
// the next ones to catch up. A swap interval of 0 asks for frames unpaced
// (a benchmark's), and gets them.
#include <chrono>
#include <string_view>

namespace engine::platform {

class SwapRateLimit {
public:
    using Clock = std::chrono::steady_clock;

    // The rate when the display tells none.
    static constexpr int kDefaultFramesPerSecond = 60;

    // Whether swaps need holding: the swap interval asked is not 0, and
    // the driver gives no vertical sync (by its name) or reports none.
    static bool needed(std::string_view videoDriver, int askedInterval, int reportedInterval);

    // Holds frames to `framesPerSecond` (the default for 0 or less).
    void start(int framesPerSecond);
    void stop() { _period = Clock::duration::zero(); }
    bool active() const { return _period > Clock::duration::zero(); }
    Clock::duration period() const { return _period; }

    // After a swap at `now`: the wait before the next frame begins (zero
    // when off or late).
    Clock::duration afterSwap(Clock::time_point now);

private:
    Clock::duration _period = Clock::duration::zero();
    Clock::time_point _next;
    bool _started = false;
};

}  // namespace engine::platform
