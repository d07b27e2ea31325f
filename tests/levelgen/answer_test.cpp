// tests/levelgen/answer_test.cpp -- answers as the generator reads them and the names and
// header lines it writes.
#include "levelgen/levelgen.h"

#include <gtest/gtest.h>

namespace {

// One token as typed and what ConvertAnswer should make of it. The test reads value only when kind
// is Number, so the 0 in the other rows is a filler.
struct AnswerCase {
    const char* token;
    AnswerKind kind;
    int16_t value;   // when kind is Number
};
// The sign is applied before the range check: $8000 is 32768 and too large, while -$8000 is -32768
// and just fits. $FFFF is likewise refused, not taken as -1. A bad character outranks size, so the
// long run of nines is OutOfRange but the same run ending in x is NotANumber. Length alone decides
// nothing, as the zeros before 42 show.
const AnswerCase AnswerCases[] = {
    {"0", AnswerKind::Number, 0},
    {"7", AnswerKind::Number, 7},
    {"+12", AnswerKind::Number, 12},
    {"-12", AnswerKind::Number, -12},
    {"-0", AnswerKind::Number, 0},
    {"007", AnswerKind::Number, 7},
    {"32767", AnswerKind::Number, 32767},
    {"-32768", AnswerKind::Number, -32768},
    {"$0", AnswerKind::Number, 0},
    {"$1f", AnswerKind::Number, 31},
    {"$7FFF", AnswerKind::Number, 32767},
    {"-$10", AnswerKind::Number, -16},
    {"+$a", AnswerKind::Number, 10},
    {"-$8000", AnswerKind::Number, -32768},
    {"0000000000000000000042", AnswerKind::Number, 42},
    {"32768", AnswerKind::OutOfRange, 0},
    {"-32769", AnswerKind::OutOfRange, 0},
    {"65536", AnswerKind::OutOfRange, 0},
    {"$8000", AnswerKind::OutOfRange, 0},
    {"$FFFF", AnswerKind::OutOfRange, 0},
    {"99999999999999999999999", AnswerKind::OutOfRange, 0},
    {"", AnswerKind::NotANumber, 0},
    {"+", AnswerKind::NotANumber, 0},
    {"-", AnswerKind::NotANumber, 0},
    {"$", AnswerKind::NotANumber, 0},
    {"-$", AnswerKind::NotANumber, 0},
    {"12abc", AnswerKind::NotANumber, 0},
    {"abc", AnswerKind::NotANumber, 0},
    {"1a", AnswerKind::NotANumber, 0},
    {"$1g", AnswerKind::NotANumber, 0},
    {"0x10", AnswerKind::NotANumber, 0},
    {"1.5", AnswerKind::NotANumber, 0},
    {"1e3", AnswerKind::NotANumber, 0},
    {"--1", AnswerKind::NotANumber, 0},
    {"$-1", AnswerKind::NotANumber, 0},
    {"1-", AnswerKind::NotANumber, 0},
    {"99999999999999999999999x", AnswerKind::NotANumber, 0},
    {"\xB3", AnswerKind::NotANumber, 0},
};

TEST(ConvertAnswer, ReadsWholeNumbersAndRefusesTheRest) {
    for (const AnswerCase& c : AnswerCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.token << '"');
        // A start value that no row expects, so a write made on a refused token shows up in the
        // second check.
        int16_t value = 1234;
        EXPECT_EQ(ConvertAnswer(c.token, value), c.kind);
        EXPECT_EQ(value, c.kind == AnswerKind::Number ? c.value : 1234) << "value untouched unless a number";
    }
}

struct NameCase {
    int16_t level;
    const char* name;
};
// Both ends of the range 0 to 99, and both sides of the step from 9 to 10, where the padding zero
// goes away.
const NameCase NameCases[] = {
    {0, "Vektro00.LEV"}, {7, "Vektro07.LEV"}, {9, "Vektro09.LEV"},
    {10, "Vektro10.LEV"}, {42, "Vektro42.LEV"}, {99, "Vektro99.LEV"},
};

TEST(LevelFileName, PutsTheNumberInTwoDigits) {
    for (const NameCase& c : NameCases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(LevelFileName(c.level), c.name);
    }
}

TEST(LevelHeaderText, WritesTheSizeAsTyped) {
    // Width comes before height, and each line ends in CR LF, the last one included.
    EXPECT_EQ(LevelHeaderText(20, 15), "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n20 15\r\n");
    EXPECT_EQ(LevelHeaderText(-32768, 32767), "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n-32768 32767\r\n");
}

TEST(CellCounts, IncludeBothBoundsAndNoneWhenNegative) {
    // Bounds are highest indexes counted from 0, so the count is the bound plus one. For 32767
    // that is 32768, which no longer fits in int16_t.
    EXPECT_EQ(CellsPerLine(0), 1);
    EXPECT_EQ(CellsPerLine(32767), 32768);
    EXPECT_EQ(CellsPerLine(-1), 0);
    EXPECT_EQ(CellsPerLine(-32768), 0);
    EXPECT_EQ(CellLineCount(1), 2);
    EXPECT_EQ(CellLineCount(32767), 32768);
    EXPECT_EQ(CellLineCount(-1), 0);
    // The widest line sets the maximum: 32768 cells of text plus two bytes for the line end.
    EXPECT_EQ(MaxCellLineBytes, CellsPerLine(32767) * CellTextBytes + 2);
}

}  // namespace
