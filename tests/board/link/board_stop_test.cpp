// The board's two stops against its search for a board: the service's stop
// step ends the thread's wait between searches at once, however long that
// wait, and so does the release's stop; the stop step leaves a connected
// board turning, so that a booking made after it still reaches the RAM.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/board/link/board_test_kit.h"

namespace board::testing {
namespace {

using namespace std::chrono_literals;
using BoardStop = BoardTest;

// Far longer than any test may take: only a stop ends this wait early.
constexpr uint32_t kLongSearchPauseMs = 2 * 60 * 1000;

// A board searching for a board that is not attached, whose waits between
// searches are real sleeps.
spTX_Board searchingBoard(SimulatedBoard& sim, XMemory& memory) {
    sim.setAttached(false);
    BoardSetup setup = sim.setup(memory);
    setup.clock.pauseUnlessStopped = BoardClock::system().pauseUnlessStopped;
    setup.searchPauseMs = kLongSearchPauseMs;
    auto board = std::make_shared<TX_Board>(setup);
    board->start();
    return board;
}

TEST_F(BoardStop, TheStopStepEndsTheWaitBetweenSearchesAtOnce) {
    board = searchingBoard(*sim, *memory);
    ASSERT_TRUE(waitFor([&] { return board->errorMessage() == "Game board not found."; }));
    board->requestStop();
    // The thread ends by itself, before the release's stop.
    EXPECT_TRUE(waitFor([&] { return sim->closes() == 1; })) << "the thread still waits for its next search";
    board->stop();
    EXPECT_FALSE(memory->hasBoard());
}

TEST_F(BoardStop, TheReleaseDoesNotWaitOutTheWaitBetweenSearches) {
    board = searchingBoard(*sim, *memory);
    ASSERT_TRUE(waitFor([&] { return board->errorMessage() == "Game board not found."; }));
    const auto began = std::chrono::steady_clock::now();
    board->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(kLongSearchPauseMs / 2));
    EXPECT_EQ(sim->closes(), 1u);
}

TEST_F(BoardStop, AConnectedBoardTurnsOnAfterTheStopStepAndTakesWhatIsBookedThen) {
    startReady();
    board->requestStop();
    const uint64_t turns = board->turns();
    ASSERT_TRUE(waitFor([&] { return board->turns() > turns + 2; }));
    commitCredit(layout::credit::kCredit, 4321);
    board->stop();
    EXPECT_EQ(sim->loadableImage(), memoryImage());
    EXPECT_EQ(sim->closes(), 1u);
}

}  // namespace
}  // namespace board::testing
