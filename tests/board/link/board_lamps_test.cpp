// Lamp requests, their two-frame keep-alive and their blink patterns, on a
// tick the cases choose.
#include <gtest/gtest.h>

#include "board/link/board_lamps.h"

namespace {

using board::BoardLamps;

constexpr uint32_t kHold1Bit = 1u << 4;

TEST(BoardLamps, OneRequestLightsTheLampForTwoFrames) {
    BoardLamps lamps;
    EXPECT_EQ(lamps.compose(0), 0u);
    lamps.keyLampOn(1613, 0, 0xFFFFFFFF);
    EXPECT_EQ(lamps.compose(5), kHold1Bit);
    lamps.tickLamps();
    EXPECT_EQ(lamps.compose(20), kHold1Bit);
    lamps.tickLamps();
    EXPECT_EQ(lamps.compose(40), 0u);
    lamps.tickLamps();
    EXPECT_EQ(lamps.compose(60), 0u);
}

TEST(BoardLamps, ARequestEveryFrameKeepsItLit) {
    BoardLamps lamps;
    for (int frame = 0; frame < 10; ++frame) {
        lamps.keyLampOn(1638, 0, 0xFFFFFFFF);
        lamps.tickLamps();
        EXPECT_EQ(lamps.compose(frame * 16), 1u << 10) << frame;  // the white lamp
    }
}

TEST(BoardLamps, CodesWithoutALampChangeNothing) {
    BoardLamps lamps;
    for (int code : {1625, 1632, 1636, 1612, 1639, 1513, 4})
        lamps.keyLampOn(code, 0, 0xFFFFFFFF);
    EXPECT_EQ(lamps.compose(0), 0u);
}

TEST(BoardLamps, EveryLampSetsItsOwnOutputBit) {
    BoardLamps lamps;
    for (int code = 1613; code <= 1638; ++code)
        lamps.keyLampOn(code, 0, 0xFFFFFFFF);
    EXPECT_EQ(lamps.compose(0), 0x000F84FFu);  // bits 0-7, 10, 15, 16-19
}

TEST(BoardLamps, BlinkFollowsTheMaskOneStepPerPeriod) {
    // Four steps a second over 0x0F0F0F0F: one second lit, one second dark.
    BoardLamps lamps;
    lamps.keyLampOn(1613, 4, 0x0F0F0F0F);
    struct Row {
        uint32_t t;
        bool lit;
    };
    const Row rows[] = {{0, true},     {249, true},   {250, true},  {999, true},    {1000, false},
                        {1249, false}, {1999, false}, {2000, true}, {2999, true},   {3000, false},
                        {7999, false}, {8000, true}};
    for (const Row& row : rows)
        EXPECT_EQ(lamps.compose(row.t), row.lit ? kHold1Bit : 0u) << row.t;
}

TEST(BoardLamps, BlinkStepsUseTheWideProductLateInTheTickRange) {
    // 0xFFFFFFFF ms at 1,000 steps a second is step 31 of the pattern; a
    // 32-bit product would wrap and land elsewhere.
    BoardLamps lamps;
    lamps.keyLampOn(1613, 1000, 1u << 31);
    EXPECT_EQ(lamps.compose(0xFFFFFFFF), kHold1Bit);
    lamps.keyLampOn(1613, 1000, ~(1u << 31));
    EXPECT_EQ(lamps.compose(0xFFFFFFFF), 0u);
}

TEST(BoardLamps, ALaterRequestReplacesThePattern) {
    BoardLamps lamps;
    lamps.keyLampOn(1613, 1, 0);  // dark at every step
    EXPECT_EQ(lamps.compose(0), 0u);
    lamps.keyLampOn(1613, 0, 0);  // steady ignores the mask
    EXPECT_EQ(lamps.compose(0), kHold1Bit);
}

}  // namespace
