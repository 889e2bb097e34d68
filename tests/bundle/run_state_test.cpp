// The run state's request slot and warning life cycle, and its warning
// fields used from several threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bundle/run_state.h"

namespace {

class RunStateTest : public ::testing::Test {
protected:
    void SetUp() override { vek::RunState::instance().clear(); }
    void TearDown() override { vek::RunState::instance().clear(); }
    vek::RunState& state = vek::RunState::instance();
};

TEST_F(RunStateTest, WarningLifeCycle) {
    uint8_t type = 99;
    std::string text = "old";
    EXPECT_FALSE(state.getWarning(type, text));
    EXPECT_EQ(type, vek::WT_NONE);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(state.isLoadingStopped());

    state.setWarning(vek::WT_OTHER, "Main script not found");
    EXPECT_TRUE(state.hasWarning());
    EXPECT_TRUE(state.isLoadingStopped());
    EXPECT_TRUE(state.getWarning(type, text));
    EXPECT_EQ(type, vek::WT_OTHER);
    EXPECT_EQ(text, "Main script not found");

    // Handed to the message configuration: loaders no longer wait on it.
    state.setWarningShown(true);
    EXPECT_TRUE(state.hasWarning());
    EXPECT_FALSE(state.isLoadingStopped());
    // A new warning while shown keeps the flag.
    state.setWarning(vek::WT_INTERNET, "");
    EXPECT_TRUE(state.isWarningShown());

    // Cleared by the next request the host takes.
    state.setWarningShown(false);
    state.setWarning(vek::WT_NONE, "");
    EXPECT_FALSE(state.hasWarning());
    EXPECT_FALSE(state.isLoadingStopped());
}

TEST_F(RunStateTest, TheRequestSlotHoldsTheLastPost) {
    state.runData = "first";
    state.setMainScriptName("config");
    state.runData = "second";
    state.setMainScriptName("config");
    EXPECT_EQ(state.mainScriptName, "config");
    EXPECT_EQ(state.runData, "second");
    state.setMainScriptName("_exit");
    EXPECT_EQ(state.mainScriptName, "_exit");
}

TEST_F(RunStateTest, WarningsFromManyThreadsStayConsistent) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 2000; ++i) {
                state.setWarning(static_cast<uint8_t>(1 + t % 4), std::string(static_cast<size_t>(t + 1), 'a' + t));
                uint8_t type = 0;
                std::string text;
                state.getWarning(type, text);
                // Code and text are copied under one lock: they belong together.
                ASSERT_FALSE(text.empty());
                ASSERT_EQ(static_cast<int>(type), 1 + (text[0] - 'a') % 4);
            }
        });
    for (std::thread& t : threads)
        t.join();
}

}  // namespace
