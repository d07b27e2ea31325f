// tests/services/seed_test.cpp -- seeding from a fixed time of day (13:45:30.25, set for
// this binary by its test environment).
#include <gtest/gtest.h>

#include <vector>

#include "game/services/random.h"
#include "platform/pc/machine.h"

namespace {

TEST(SeedRandom, FromAFixedTimeOfDay) {
    const TimeOfDay t = GetTimeOfDay();
    ASSERT_EQ(t.hours, 13);
    ASSERT_EQ(t.minutes, 45);
    ASSERT_EQ(t.seconds, 30);
    ASSERT_EQ(t.hundredths, 25);
    SeedRandom();
    EXPECT_EQ(RandomState, (uint32_t(30 * 256 + 25) << 16) | uint32_t(13 * 256 + 45));
}

TEST(SeedRandom, TwoRunsInTheSameHundredthDrawTheSameSequence) {
    std::vector<uint16_t> first, second;
    SeedRandom();
    for (int i = 0; i < 20; ++i) first.push_back(RandomBelow(1000));
    SeedRandom();
    for (int i = 0; i < 20; ++i) second.push_back(RandomBelow(1000));
    EXPECT_EQ(first, second);
}

}  // namespace
