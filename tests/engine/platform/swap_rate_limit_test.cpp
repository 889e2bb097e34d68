// Frames held to the display's rate where the swap holds none: when the
// limit applies, the waits it gives after each swap, and the off-screen
// driver's swaps held by it (counted against a lower bound of wall time,
// which no load can break: a loaded machine only makes frames later).
#include "engine/platform/swap_rate_limit.h"

#include <gtest/gtest.h>

#include <chrono>

#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/platform/platform_state.h"
#include "engine_session.h"

namespace engine::platform {
namespace {

using Clock = SwapRateLimit::Clock;
using std::chrono::milliseconds;

// The engine's start decides whether the limit applies, from the driver it
// runs on and the interval asked: under the off-screen driver, whose swap
// returns at once whatever interval it reports, any interval but 0 holds
// the frames, and 0 (a benchmark's) asks for them unpaced.
TEST(SwapRateLimit, TheEnginesStartHoldsTheOffscreenSwapsUnlessAskedUnpaced) {
    for (const int asked : {1, -1, 2, 0}) {
        platform::InitOptions options = test::EngineSession::defaultOptions();
        options.swapInterval = asked;
        test::EngineSession session(options);
        ASSERT_TRUE(session.ok()) << session.error();
        EXPECT_EQ(detail::PlatformState::instance().swapLimit.active(), asked != 0) << "interval asked " << asked;
    }
}

// At 50 frames a second (20 ms): each frame waits for its turn, one period
// after the last one's; a late frame starts the count again from itself.
TEST(SwapRateLimit, WaitsForEachFramesTurn) {
    SwapRateLimit limit;
    limit.start(50);
    ASSERT_EQ(limit.period(), milliseconds(20));
    const Clock::time_point t0{};
    struct Step {
        int swapAt;  // ms after t0
        int wait;
    };
    const Step steps[] = {
        {0, 0},     // the first frame; the next one's turn is at 20
        {5, 15},    // the second frame's drawing came first, it waits to 20; the next turn at 40
        {26, 14},   // then to 40; next at 60
        {75, 0},    // late past 60: no wait, the next turn at 95
        {80, 15},   // to 95
        {95, 20},   // a frame drawn in no time waits a whole period
    };
    for (const Step& step : steps)
        EXPECT_EQ(limit.afterSwap(t0 + milliseconds(step.swapAt)), milliseconds(step.wait)) << "swap at " << step.swapAt;
}

TEST(SwapRateLimit, OffOrUnknownRate) {
    SwapRateLimit limit;
    EXPECT_FALSE(limit.active());
    EXPECT_EQ(limit.afterSwap(Clock::now()), Clock::duration::zero());
    limit.start(0);  // the display tells no rate
    EXPECT_EQ(limit.period(), std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / 60);
    limit.stop();
    EXPECT_EQ(limit.afterSwap(Clock::now()), Clock::duration::zero());
}

// Under the off-screen driver, twelve swaps of the engine take at least
// eleven periods of 60 a second (the driver tells no rate of its own).
TEST(SwapRateLimit, HoldsTheOffscreenDriversSwaps) {
    test::EngineSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    const auto start = Clock::now();
    for (int frame = 0; frame < 12; ++frame)
        swapDisplayBuffers();
    EXPECT_GE(Clock::now() - start, 11 * std::chrono::seconds(1) / 60);
}

}  // namespace
}  // namespace engine::platform
