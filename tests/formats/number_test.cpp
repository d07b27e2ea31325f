// tests/formats/number_test.cpp -- whole numbers as the text files and command lines write them.
#include <gtest/gtest.h>

#include "formats/number.h"

// Runs number texts through the two parsers by table. ParseWholeNumber takes an optional sign,
// then decimal digits or $ and hexadecimal ones, and refuses what does not fit in 32 signed bits.
// ParseWholeNumberWrapped takes any length and keeps the low 32 bits.
TEST(WholeNumber, SignsDecimalAndHexadecimal) {
    struct Case { const char* text; bool ok; int32_t value; };
    const Case cases[] = {
        {"0", true, 0}, {"5", true, 5}, {"007", true, 7}, {"+7", true, 7}, {"-5", true, -5},
        {"$1C", true, 28}, {"$ff", true, 255}, {"-$10", true, -16}, {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN}, {"", false, 0}, {"+", false, 0}, {"-", false, 0}, {"$", false, 0},
        {"12abc", false, 0}, {"abc", false, 0}, {"1 2", false, 0}, {"\"1\"", false, 0}, {"2147483648", false, 0},
        {"$G", false, 0}, {"1e3", false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(ParseWholeNumber(c.text, value), c.ok) << c.text;
        // The output is checked only on success, so these tests leave open what a refused text
        // does to it.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(WholeNumberWrapped, AnyLengthKeepsTheLowBits) {
    struct Case { const char* text; bool ok; uint32_t value; };
    // 4294967553 is 2^32 + 257, so 257 remains; -1 wraps to all bits set.
    const Case cases[] = {
        {"300", true, 300}, {"-1", true, 0xFFFFFFFFu}, {"4294967296", true, 0}, {"4294967553", true, 257},
        {"000000000000000000000000000000000000000000000000000000000000000000000000042", true, 42},
        {"", false, 0}, {"12x", false, 0}, {"$", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t value = 7;
        EXPECT_EQ(ParseWholeNumberWrapped(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
