// The process-wide board and its front door: made once, run each frame and
// stopped by the service, made again after.
#include <gtest/gtest.h>

#include "board/link/board_service.h"
#include "tests/board/link/board_test_kit.h"

namespace board::testing {
namespace {

using GlobalBoard = BoardTest;

TEST_F(GlobalBoard, MadeOnceStoppedByReleaseAndMadeAgain) {
    setGlobalBoardSetup(std::make_shared<BoardSetup>(sim->setup(*memory)));
    EXPECT_FALSE(globalXBoard());
    const spTX_Board made = createGlobalXBoard();
    EXPECT_EQ(createGlobalXBoard(), made);
    EXPECT_EQ(globalXBoard(), made);
    EXPECT_TRUE(memory->hasBoard());
    ASSERT_TRUE(waitFor([&] { return made->isReady(); }));

    int frames = 0;
    engine::Connection slot = made->frameSignal().connect([&] { ++frames; });
    BoardService::frameUpdate();
    EXPECT_EQ(frames, 1);

    BoardService::release();
    EXPECT_FALSE(globalXBoard());
    EXPECT_FALSE(memory->hasBoard());
    EXPECT_FALSE(made->isConnected());

    const spTX_Board again = createGlobalXBoard();
    EXPECT_NE(again, made);
    ASSERT_TRUE(waitFor([&] { return again->isReady(); }));
    BoardService::release();
    EXPECT_FALSE(globalXBoard());
    setGlobalBoardSetup(nullptr);
}

}  // namespace
}  // namespace board::testing
