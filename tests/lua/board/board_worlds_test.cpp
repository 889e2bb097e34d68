// oxy.x_board is the main world's: script-thread worlds do not get it, and
// a new main world finds the board the last one started.
#include <gtest/gtest.h>

#include "board/link/tx_board.h"
#include "tests/lua/board/board_test_kit.h"
#include "tests/support/lua_script_test.h"

namespace {

using luaUnit::testing::makeHeadlessWorld;

// Cleans at both ends because the board and its memory belong to the process and outlive the Lua
// world.
class BoardWorlds : public testing::Test {
protected:
    void SetUp() override { board_test::cleanStart(); }
    void TearDown() override { board_test::cleanStart(); }
};

TEST_F(BoardWorlds, OnlyTheMainWorldHasTheBoard) {
    auto thread = makeHeadlessWorld("/nonexistent", luaUnit::kThreadWorldMask);
    // oxy itself may be missing in a thread world, so it is tested before it is indexed.
    thread->runString("assert(oxy == nil or (oxy.x_board == nil and oxy.TX_BoardQuery == nil))");
    auto main = makeHeadlessWorld("/nonexistent");
    main->runString("assert(type(oxy.x_board.init) == 'function' and oxy.TX_BoardQuery and oxy.TX_BoardQueryD)");
}

TEST_F(BoardWorlds, ANewWorldFindsTheRunningBoard) {
    {
        auto first = makeHeadlessWorld("/nonexistent");
        first->runString("board_test.simulate(); oxy.x_board.init(); assert(board_test.waitReady())");
    }
    // The first world is already destroyed here, so this board has outlived it. It must not be
    // null, as two null pointers would also pass the comparison at the end.
    const auto running = board::globalXBoard();
    ASSERT_TRUE(running);
    auto second = makeHeadlessWorld("/nonexistent");
    second->runString("assert(oxy.x_board.isConnected() and oxy.x_board.getStatus().ready); oxy.x_board.init()");
    EXPECT_EQ(board::globalXBoard(), running) << "init keeps the running board";
}

}  // namespace
