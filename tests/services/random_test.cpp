// tests/services/random_test.cpp -- the generator's sequence and the integer square root.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/services/random.h"
#include "platform/pc/machine.h"

namespace {

// Pins the random generator to known sequences and checks the integer square root against exact
// arithmetic. The generator's state is the global RandomState, so the sequence tests set it before
// drawing, directly or through Draw. The seeding test compares that state with the clock, read
// both before and after.
std::vector<uint16_t> Draw(uint32_t state, uint16_t range, int count) {
    RandomState = state;
    std::vector<uint16_t> draws;
    for (int i = 0; i < count; ++i) draws.push_back(RandomBelow(range));
    return draws;
}

TEST(RandomBelow, FromStateZero) {
    RandomState = 0;
    EXPECT_EQ(RandomBelow(256), 25);
    // The draw comes from the high half of the new state: 0x3619 is 13849, and 13849 mod 256 is
    // 25.
    EXPECT_EQ(RandomState, 0x361962E9u);
    EXPECT_EQ(RandomBelow(256), 227);
    EXPECT_EQ(RandomBelow(256), 249);
}

TEST(RandomBelow, RangeOneGivesZeroAndStillAdvances) {
    RandomState = 0;
    EXPECT_EQ(RandomBelow(1), 0);
    // The same state as after a draw with range 256: the range shapes the result but not the step.
    EXPECT_EQ(RandomState, 0x361962E9u);
    EXPECT_EQ(RandomBelow(1), 0);
    EXPECT_NE(RandomState, 0x361962E9u);
}

TEST(RandomBelow, StaysBelowTheRangeAndUsesTheHighHalf) {
    RandomState = 0x12345678u;
    for (int i = 0; i < 1000; ++i) {
        const uint16_t r = RandomBelow(7);
        EXPECT_LT(r, 7);
        EXPECT_EQ(r, uint16_t(RandomState >> 16) % 7);
    }
    RandomState = 0xFFFFFFFFu;
    const uint16_t r = RandomBelow(65535);
    EXPECT_EQ(r, uint16_t(RandomState >> 16) % 65535);
}

TEST(RandomBelow, SameSeedSameSequence) {
    EXPECT_EQ(Draw(0xDEADBEEFu, 100, 50), Draw(0xDEADBEEFu, 100, 50));
    EXPECT_NE(Draw(0xDEADBEEFu, 100, 50), Draw(0xDEADBEF0u, 100, 50));
}

TEST(RandomBelowDeathTest, RangeZeroIsADivisionByZero) {
    EXPECT_EXIT(RandomBelow(0), testing::ExitedWithCode(200), "");
}

TEST(SeedRandom, TimeOfDayGoesIntoBothHalves) {
    const TimeOfDay t = GetTimeOfDay();
    SeedRandom();
    const TimeOfDay after = GetTimeOfDay();
    // A change of minute or hour also changes the seconds, so these two fields are enough to
    // notice that the clock moved.
    if (t.hundredths != after.hundredths || t.seconds != after.seconds) {
        GTEST_SKIP() << "the clock moved while seeding";
    }
    EXPECT_EQ(RandomState >> 16, uint32_t(t.seconds) * 256 + t.hundredths);
    EXPECT_EQ(RandomState & 0xFFFFu, uint32_t(t.hours) * 256 + t.minutes);
}

struct SqrtCase {
    uint32_t n;
    uint16_t root;
};
// From 2^30 up the expected root need not be the floor: 2^31 gives 46341, although 46341 squared
// is already larger. The floor test below therefore stops short of 2^30.
const SqrtCase SqrtCases[] = {
    {0, 0},
    {1, 1},
    {3, 1},
    {4, 2},
    {65535, 255},
    {65536, 256},
    {(1u << 30) - 1, 32767},
    {1u << 30, 32768},
    {(1u << 30) + 1, 32769},   // the 16-bit trial wraps
    {1u << 31, 46341},
    {0xFFFFFFFFu, 65535},
};

TEST(IntSqrt, Table) {
    for (const SqrtCase& c : SqrtCases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n);
        EXPECT_EQ(IntSqrt(c.n), c.root);
    }
}

TEST(IntSqrt, FloorOfTheRootBelowTwoToThe30) {
    for (uint32_t n = 0; n < (1u << 30); n += 9973) {
        const uint32_t r = IntSqrt(n);
        ASSERT_LE(uint64_t(r) * r, n) << "n = " << n;
        ASSERT_GT(uint64_t(r + 1) * (r + 1), n) << "n = " << n;
    }
    // Perfect squares and the numbers just below them are where an error of one shows: 32761 must
    // give 181 and 32760 must give 180.
    for (uint32_t r = 1; r < 32768; ++r) {
        ASSERT_EQ(IntSqrt(r * r), r);
        ASSERT_EQ(IntSqrt(r * r - 1), r - 1);
    }
}

}  // namespace
