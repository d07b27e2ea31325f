// tests/game/shell_test.cpp -- the game shell's arithmetic: level text, frame-rate figure
// and tick carrying.
#include <gtest/gtest.h>

#include "game/shell/game.h"
#include "game/shell/mainloop.h"

TEST(LevelText, RightAlignedInTwoWithLeadingZero) {
    const std::pair<int, const char*> cases[] = {{5, "05"}, {0, "00"}, {12, "12"}, {123, "123"}, {7, "07"}, {-5, "-5"}};
    for (const auto& [level, text] : cases)
        EXPECT_EQ(FormatLevelText(level), text) << level;
}

TEST(AverageFrameRate, TwoDecimalsInAtLeastTwoCharacters) {
    EXPECT_EQ(AverageFrameRateText(1000, 6720), "35.71");
    EXPECT_EQ(AverageFrameRateText(600, 2400), "60.00");
    EXPECT_EQ(AverageFrameRateText(1, 240), "1.00");
    EXPECT_EQ(AverageFrameRateText(1, 1), "240.00");
}

TEST(StepsForFrame, WholeStepsAndCarriedTicks) {
    // From a fresh start each.
    const std::pair<uint16_t, int> fresh[] = {{4, 1}, {7, 1}, {8, 2}, {11, 2}, {1, 0}, {3, 0}, {0, 0}};
    for (const auto& [ticks, steps] : fresh) {
        uint16_t carry = 0;
        EXPECT_EQ(StepsForFrame(ticks, carry), steps) << ticks;
        EXPECT_EQ(carry, ticks % 4);
    }
    // Frames of one tick add up to a step every fourth frame; a 7-tick frame keeps 3.
    uint16_t carry = 0;
    int total = 0;
    for (int i = 0; i < 40; ++i)
        total += StepsForFrame(1, carry);
    EXPECT_EQ(total, 10);
    carry = 0;
    EXPECT_EQ(StepsForFrame(7, carry), 1);
    EXPECT_EQ(StepsForFrame(1, carry), 1);
    EXPECT_EQ(carry, 0);
}
