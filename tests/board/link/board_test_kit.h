#pragma once
// A board object on the simulated board, with an accounting memory of its
// own on fixed clocks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "board/link/tx_board.h"
#include "board/memory/memory_layout.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "tests/board/link/support/simulated_board.h"

namespace board::testing {

class BoardTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (board)
            board->stop();
    }

    spTX_Board makeBoard() { return std::make_shared<TX_Board>(sim->setup(*memory)); }
    void start() {
        board = makeBoard();
        board->start();
    }
    void startReady() {
        start();
        ASSERT_TRUE(waitFor([&] { return board->isReady(); })) << board->errorMessage();
        settle();
    }
    // Until the board has sent everything it queued.
    void settle() {
        ASSERT_TRUE(waitFor([&] { return board->queuedQueries() == 0 && !board->imageWritesPending(); }));
        // The last writes' packet answered.
        const uint64_t turns = board->turns();
        ASSERT_TRUE(waitFor([&] { return board->turns() > turns + 1; }));
    }
    std::vector<uint8_t> memoryImage() {
        XMemoryLock hold(*memory, false);
        return std::vector<uint8_t>(memory->image(), memory->image() + XMemory::kImageSize);
    }
    // A committed change of one uint32 of the credit region.
    void commitCredit(size_t at, uint32_t value) {
        XMemoryLock hold(*memory, true);
        layout::put<uint32_t>(memory->image(), layout::kCredit.at(at), value);
    }
    // The board's RAM catches up with the memory.
    bool boardHoldsMemory() {
        return waitFor([&] { return sim->loadableImage() == memoryImage(); });
    }

    uint32_t memoryTick = 5000;
    std::shared_ptr<SimulatedBoard> sim = std::make_shared<SimulatedBoard>();
    std::unique_ptr<XMemory> memory = std::make_unique<XMemory>(
        MemoryClock{[this] { return memoryTick; }, [] { return int64_t(1700000000); }});
    spTX_Board board;
};

}  // namespace board::testing
