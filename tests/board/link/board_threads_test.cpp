// Main-thread commits against the board thread's own work on the memory
// (its tick changing pulse counts under a try-locked hold, password events
// logged under the board mutex): no lock-order deadlock, no torn bank, and
// the board's RAM ends with the memory's last image.
#include <gtest/gtest.h>

#include <thread>

#include "tests/board/link/board_test_kit.h"

namespace board::testing {
namespace {

using BoardThreads = BoardTest;

TEST_F(BoardThreads, CommitsAndBoardEventsMeetWithoutHarm) {
    sim->setPassword(0, 11);
    startReady();
    std::atomic<uint32_t> pulses{0};
    engine::Connection slot = board->tickSignal().connect([&] {
        // As the meter driver does: a count changed in place, no commit.
        const size_t at = layout::kCredit.at(layout::credit::kMeterLeftIn);
        layout::put<uint32_t>(memory->image(), at, layout::get<uint32_t>(memory->image(), at) + 1);
        ++pulses;
    });
    std::thread passwords([&] {
        for (int i = 0; i < 20; ++i) {
            auto q = board->checkPassword(0, 11);
            waitFor([&] { return !q->isBusy(); });
        }
    });
    for (uint32_t i = 0; i < 300; ++i) {
        commitCredit(layout::credit::kCredit, i);
        (void)board->getSerialNumber();  // read while other threads hold the memory lock
    }
    passwords.join();
    slot.disconnect();
    ASSERT_TRUE(waitFor([&] { return pulses > 0; }));
    commitCredit(layout::credit::kBank, 1);  // the ticks' counts go out with it
    settle();
    EXPECT_TRUE(boardHoldsMemory());
    EXPECT_EQ(board->errorCode(), 0);
}

}  // namespace
}  // namespace board::testing
