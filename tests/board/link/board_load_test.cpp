// Connecting, loading the board RAM into the accounting memory, formatting
// only on an explicit "not formatted", and what a board object made again
// later receives.
#include <gtest/gtest.h>

#include "tests/board/link/board_test_kit.h"

namespace board::testing {
namespace {

using BoardLoad = BoardTest;

TEST_F(BoardLoad, AFormattedBoardLoadsAndTheCheckedImageGoesBack) {
    std::vector<uint8_t> stored(XMemory::kImageSize, 0);
    sim->writeBank(0, 2, stored);
    sim->writeBank(1, 1, stored, false);
    startReady();
    EXPECT_EQ(board->getSerialNumber(), 0x1234u);
    EXPECT_EQ(board->getName(), "ZEP game board v.2.3");
    bool ready = false;
    EXPECT_EQ(board->getLoadProgress(ready), 1.0f);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(memory->isInitialised());
    EXPECT_EQ(sim->imageWrites() > 0, true);  // the first start's defaults were saved
    EXPECT_TRUE(boardHoldsMemory());
    EXPECT_EQ(sim->bankGeneration(1), 0);  // bank B (the damaged one) was written: generation of A + 1
}

TEST_F(BoardLoad, BanksWithGenerationsTwoAndZeroLoadBAndTheNextSaveGoesToA) {
    std::vector<uint8_t> older(XMemory::kImageSize, 0), newer(XMemory::kImageSize, 0);
    // A valid accepted image to load: let a memory make one.
    {
        XMemory maker(MemoryClock{[] { return 1u; }, [] { return int64_t(1700000000); }});
        maker.checkImage();
        XMemoryLock hold(maker, false);
        newer.assign(maker.image(), maker.image() + XMemory::kImageSize);
    }
    older[0] = 1;
    sim->writeBank(0, 2, older);
    sim->writeBank(1, 0, newer);
    startReady();
    const auto image = memoryImage();
    EXPECT_EQ(image[layout::kCredit.offset], 1);  // loaded from B: no first start wiped it
    EXPECT_TRUE(boardHoldsMemory());
    EXPECT_EQ(sim->bankGeneration(0), 1);
}

TEST_F(BoardLoad, BadRamOnBothBanksIsCode17AndTheBoardIsAskedAgain) {
    std::vector<uint8_t> image(XMemory::kImageSize, 0);
    sim->writeBank(0, 1, image, false);
    sim->writeBank(1, 2, image, false);
    start();
    ASSERT_TRUE(waitFor([&] { return sim->opens() >= 2; }));
    EXPECT_EQ(board->errorMessage(), "Bad RAM CRC");
    EXPECT_FALSE(board->isReady());
    EXPECT_FALSE(memory->isInitialised());
    EXPECT_EQ(sim->imageWrites(), 0u);
}

TEST_F(BoardLoad, ANotFormattedBoardIsFormattedThenReady) {
    sim->setFormatted(false);
    std::vector<uint8_t> image(XMemory::kImageSize, 0x77);
    sim->writeBank(0, 1, image);  // whatever a board says it never formatted holds
    start();
    ASSERT_TRUE(waitFor([&] { return board->isReady(); })) << board->errorMessage();
    EXPECT_GE(sim->imageWrites(), 4096u);
    EXPECT_TRUE(memory->isInitialised());
    EXPECT_EQ(memoryImage()[layout::kGame.offset + 100], 0);
    settle();
    EXPECT_TRUE(boardHoldsMemory());
    EXPECT_EQ(sim->bankGeneration(0), 0);
    EXPECT_EQ(sim->bankGeneration(1), 1);
}

// Formatting zeroes the accounting memory: anything but an explicit "not
// formatted" (1 byte 0) fails the connection and asks again.
struct FormatAnswerCase {
    const char* label;
    std::optional<std::vector<uint8_t>> answer;
    bool drop;
};

class UnclearFormatAnswer : public BoardTest, public ::testing::WithParamInterface<FormatAnswerCase> {};

TEST_P(UnclearFormatAnswer, NeverFormats) {
    sim->setFormatAnswer(GetParam().answer, GetParam().drop);
    start();
    ASSERT_TRUE(waitFor([&] { return sim->opens() >= 2; }));
    EXPECT_EQ(board->errorMessage(), "Game board did not say whether its RAM is formatted.");
    EXPECT_FALSE(board->isReady());
    EXPECT_EQ(sim->imageWrites(), 0u);
    EXPECT_FALSE(memory->isInitialised());
}

INSTANTIATE_TEST_SUITE_P(Answers, UnclearFormatAnswer,
                         ::testing::Values(FormatAnswerCase{"Missing", std::nullopt, true},
                                           FormatAnswerCase{"Empty", std::vector<uint8_t>{}, false},
                                           FormatAnswerCase{"TwoBytes", std::vector<uint8_t>{0, 0}, false},
                                           FormatAnswerCase{"OtherValue", std::vector<uint8_t>{7}, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(BoardLoad, NoBoardIsReportedAndAPluggedBoardIsFoundWithoutRestart) {
    sim->setAttached(false);
    start();
    ASSERT_TRUE(waitFor([&] { return board->errorMessage() == "Game board not found."; }));
    EXPECT_FALSE(board->isConnected());
    sim->setAttached(true);
    ASSERT_TRUE(waitFor([&] { return board->isReady(); }));
}

TEST_F(BoardLoad, WritesLeftAtStopAreSentBeforeTheThreadEnds) {
    startReady();
    commitCredit(layout::credit::kCredit, 12345);
    board->stop();
    EXPECT_EQ(sim->loadableImage(), memoryImage());
}

TEST_F(BoardLoad, AStopWithASilentBoardEndsAnyway) {
    startReady();
    sim->setSilent(true);
    commitCredit(layout::credit::kCredit, 1);
    board->stop();
    EXPECT_NE(sim->loadableImage(), memoryImage());
}

// The process keeps its accepted image when the board object is made anew
// (after the host's release hooks): the new board receives it, even when
// the board's RAM missed the last writes.
TEST_F(BoardLoad, ABoardMadeAgainReceivesTheNewerImageOfTheProcess) {
    startReady();
    commitCredit(layout::credit::kCredit, 5);
    ASSERT_TRUE(boardHoldsMemory());
    sim->cutImageWritesAfter(sim->imageWrites());  // the board loses what comes now
    commitCredit(layout::credit::kCredit, 6);
    board->stop();
    const auto held = memoryImage();
    ASSERT_NE(sim->loadableImage(), held);
    sim->cutImageWritesAfter(std::nullopt);
    startReady();
    EXPECT_EQ(memoryImage(), held);
    EXPECT_TRUE(boardHoldsMemory());
}

// A changed counter costs its record, the record of its region's checksum
// (the same one for a counter right before the checksum) and the header.
TEST_F(BoardLoad, OneChangedCounterCostsItsRecordsAndTheHeader) {
    startReady();
    struct Case {
        size_t creditOffset;
        size_t writes;
    };
    for (const Case c : {Case{layout::credit::kCredit, 3}, Case{576, 2}}) {
        // Two saves bring both banks up to everything but this figure.
        for (uint32_t value : {775u, 776u}) {
            commitCredit(c.creditOffset, value);
            settle();
        }
        for (uint32_t value : {777u, 778u}) {  // once into each bank
            const size_t before = sim->imageWrites();
            commitCredit(c.creditOffset, value);
            settle();
            EXPECT_EQ(sim->imageWrites(), before + c.writes) << c.creditOffset;
        }
        const size_t before = sim->imageWrites();
        commitCredit(c.creditOffset, 778);  // nothing changed: nothing sent
        settle();
        EXPECT_EQ(sim->imageWrites(), before);
    }
    EXPECT_TRUE(boardHoldsMemory());
}

}  // namespace
}  // namespace board::testing
