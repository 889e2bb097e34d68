// The process-wide board and its one hook item.
#include <gtest/gtest.h>

#include "base/hook_list.h"
#include "tests/board/link/board_test_kit.h"

namespace board::testing {
namespace {

using GlobalBoard = BoardTest;

TEST_F(GlobalBoard, MadeOnceStoppedByReleaseAndMadeAgain) {
    setGlobalBoardSetup(std::make_shared<BoardSetup>(sim->setup(*memory)));
    EXPECT_FALSE(globalXBoard());
    const size_t hooks = base::MainInitList::instance()->size();
    const spTX_Board made = createGlobalXBoard();
    EXPECT_EQ(createGlobalXBoard(), made);
    EXPECT_EQ(globalXBoard(), made);
    EXPECT_TRUE(memory->hasBoard());
    ASSERT_TRUE(waitFor([&] { return made->isReady(); }));

    int frames = 0;
    engine::Connection slot = made->frameSignal().connect([&] { ++frames; });
    base::MainInitList::instance()->runUpdate();
    EXPECT_EQ(frames, 1);

    base::MainInitList::instance()->runRelease();
    EXPECT_FALSE(globalXBoard());
    EXPECT_FALSE(memory->hasBoard());
    EXPECT_FALSE(made->isConnected());

    const spTX_Board again = createGlobalXBoard();
    EXPECT_NE(again, made);
    EXPECT_EQ(base::MainInitList::instance()->size(), hooks + 1);  // one item for the process
    ASSERT_TRUE(waitFor([&] { return again->isReady(); }));
    releaseGlobalXBoard();
    setGlobalBoardSetup(nullptr);
}

}  // namespace
}  // namespace board::testing
