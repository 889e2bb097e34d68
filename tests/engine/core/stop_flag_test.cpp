// The stop flag: a pause on it lasts its time while the flag is clear and
// ends at once when another thread sets it; a set flag ends pauses until
// it is cleared.
#include "engine/core/stop_flag.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::chrono_literals;
using engine::StopFlag;

TEST(StopFlag, APauseEndsWhenAnotherThreadSetsTheFlag) {
    StopFlag flag;
    std::promise<void> pausing;
    // Far longer than any test may take: only the set ends it.
    auto paused = std::async(std::launch::async, [&] {
        pausing.set_value();
        return flag.pauseFor(std::chrono::hours(1));
    });
    pausing.get_future().wait();
    flag.set();
    ASSERT_EQ(paused.wait_for(60s), std::future_status::ready) << "the set did not end the pause";
    EXPECT_FALSE(paused.get());
    EXPECT_TRUE(flag.isSet());
}

TEST(StopFlag, APauseOnAClearFlagLastsItsTimeAndASetFlagEndsPausesUntilCleared) {
    StopFlag flag;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(flag.pauseFor(20ms));
    EXPECT_GE(std::chrono::steady_clock::now() - began, 20ms);

    flag.set();
    EXPECT_FALSE(flag.pauseFor(std::chrono::hours(1)));
    flag.clear();
    EXPECT_FALSE(flag.isSet());
    EXPECT_TRUE(flag.pauseFor(1ms));
}

}  // namespace
