// tests/formats/levelfile_test.cpp -- level files read from bytes and written in the
// writers' layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/levelfile.h"

namespace {

// Reads level texts under two sets of limits and checks names, size, cells and the reported
// problem, then checks the writer's exact layout and that its text reads back. A text is three
// name lines, the highest column and row, then the cells as one stream of numbers. The first two
// limits are the first column and row index refused, the third is the most cells taken. A bad
// number is no LevelProblem: it sets badNumber and the level is still returned.
constexpr LevelLimits GameLimits = {32767, 1023, 65535};
// Indexes up to 240 pass, so the largest level is 241 * 241 = 58081 cells.
constexpr LevelLimits EditorLimits = {241, 241, 241 * 241};

LevelProblem Read(const std::string& text, const LevelLimits& limits, LevelText& level) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return ReadLevelText(bytes, limits, level);
}

// Put before a case's numbers so that the case starts at the size.
const std::string Names = "A.PAL\r\nB.TIL\r\nC.DAT\r\n";

// The cells expected number (maxCol + 1) * (maxRow + 1), because the size gives the highest
// indexes and not counts.
struct ReadCase {
    std::string text;
    int16_t maxCol, maxRow;
    std::vector<uint8_t> cells;
    bool badNumber;
};
// A cell keeps the low byte of its number: 300 gives 44, 256 gives 0 and -1 gives 255. Cells the
// text doesn't reach stay 0, and nothing after a bad token is read, so "1 x 3 4" gives 1, 0, 0, 0.
// A size wraps at 16 bits, which makes 65535 a highest column of -1 and leaves no cells.
const ReadCase ReadCases[] = {
    {Names + "2 1\r\n 255 255 255\r\n 255 255 255\r\n", 2, 1, {255, 255, 255, 255, 255, 255}, false},
    {Names + "1 1\r\n0 1 2 3\r\n", 1, 1, {0, 1, 2, 3}, false},                          // one line
    {Names + "1\n1\n0\n1\n2\n3\n", 1, 1, {0, 1, 2, 3}, false},                          // one per line
    {Names + "1 1\r\n\t0  1\r\n\r\n2\t3", 1, 1, {0, 1, 2, 3}, false},                   // any blanks
    {Names + "0002   0000001\r\n300 256 -1 $FF $1c 7\r\n", 2, 1, {44, 0, 255, 255, 28, 7}, false},
    {Names + "3 0\r\n1 2\r\n", 3, 0, {1, 2, 0, 0}, false},                              // ends early
    {Names + "1 1\r\n1 2\x1a 3 4\r\n", 1, 1, {1, 2, 0, 0}, false},                      // Ctrl-Z ends it
    {Names + "1 1\r\n1 x 3 4\r\n", 1, 1, {1, 0, 0, 0}, true},                           // bad token
    {Names + "W H\r\n1 2\r\n", 0, 0, {0}, true},                                        // bad header
    {Names + "1 0\r\n" + std::string(80, '0') + "9 5\r\n", 1, 0, {9, 5}, false},        // long zero-padded
    {Names + "1 0\r\n" + std::string(64, '1') + "x 5\r\n", 1, 0, {0, 0}, true},         // 64 digits, a letter
    {Names + "1 0\r\n99999999999 5\r\n", 1, 0, {0, 0}, true},                           // beyond 32 bits
    {Names + "-1 3\r\n", -1, 3, {}, false},                                             // no cells
    {Names + "65535 0\r\n", -1, 0, {}, false},                                          // 16-bit W
};

}  // namespace

TEST(ReadLevelText, NumbersAsOneStreamOfTokens) {
    for (const ReadCase& c : ReadCases) {
        SCOPED_TRACE(c.text);
        LevelText level;
        ASSERT_EQ(Read(c.text, GameLimits, level), LevelProblem::None);
        EXPECT_EQ(level.paletteName, "A.PAL");
        EXPECT_EQ(level.tileName, "B.TIL");
        EXPECT_EQ(level.dataName, "C.DAT");
        EXPECT_EQ(level.maxCol, c.maxCol);
        EXPECT_EQ(level.maxRow, c.maxRow);
        EXPECT_EQ(level.cells, c.cells);
        EXPECT_EQ(level.badNumber, c.badNumber);
    }
}

// Whether the size after the name lines was there as two whole numbers (the editor tells
// a file that is not a level by it).
TEST(ReadLevelText, TheSizeIsGivenOnlyAsTwoWholeNumbers) {
    struct Case { std::string text; bool sizeGiven; };
    // Only the two size tokens count: junk after them does no harm, and a Ctrl-Z between them
    // leaves the second one out.
    const Case cases[] = {
        {Names + "2 1\r\n", true},        {Names + "-1\n3", true},      {Names + "$10 +2 junk", true},
        {Names + "2\r\n", false},         {Names + "", false},           {Names + "W H\r\n", false},
        {Names + "2 H\r\n", false},       {Names + "2\x1a 1\r\n", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LevelText level;
        // The returned problem is not looked at, since sizeGiven is told apart from whether the
        // size is acceptable.
        Read(c.text, GameLimits, level);
        EXPECT_EQ(level.sizeGiven, c.sizeGiven);
    }
}

TEST(ReadLevelText, NameLinesEndAtAnyLineEndAndAreCutAt255) {
    struct Case { std::string text; std::string palette, tiles, data; };
    // CR LF is one line end but CR CR is two, which leaves the tile name empty. Of the 300 letters
    // the last 45 are dropped and do not spill into the next name. Ctrl-Z keeps the T before it
    // and leaves the data name empty.
    const Case cases[] = {
        {"P\r\nT\r\nD\r\n0 0\r\n", "P", "T", "D"},
        {"P\rT\rD\r0 0", "P", "T", "D"},
        {"P\nT\nD\n0 0", "P", "T", "D"},
        {"P\r\rD\n0 0", "P", "", "D"},
        {"with blank \tand tab\r\n\r\nX\r\n0 0", "with blank \tand tab", "", "X"},
        {std::string(300, 'a') + "\r\nT\r\nD\r\n0 0", std::string(255, 'a'), "T", "D"},
        {"P\r\nT\x1a\r\nD\r\n0 0", "P", "T", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LevelText level;
        Read(c.text, GameLimits, level);
        EXPECT_EQ(level.paletteName, c.palette);
        EXPECT_EQ(level.tileName, c.tiles);
        EXPECT_EQ(level.dataName, c.data);
    }
}

TEST(ReadLevelText, SizesCheckedInOrder) {
    struct Case { const char* header; const LevelLimits* limits; LevelProblem problem; };
    // The height is checked before the sign, and the cell count before the width. With the
    // editor's limits 241 240 would have 242 * 241 = 58322 cells, so it is TooManyCells although
    // the column is too high as well. 254 256 gives 255 * 257 = 65535 cells and just fits the
    // game, 255 255 gives 65536 and does not.
    const Case cases[] = {
        {"3 1022", &GameLimits, LevelProblem::None},
        {"3 1023", &GameLimits, LevelProblem::TooTall},
        {"-5 1023", &GameLimits, LevelProblem::TooTall},
        {"-3 4", &GameLimits, LevelProblem::BelowZero},
        {"4 -7", &GameLimits, LevelProblem::BelowZero},
        {"-1 -1", &GameLimits, LevelProblem::None},
        {"254 256", &GameLimits, LevelProblem::None},
        {"255 255", &GameLimits, LevelProblem::TooManyCells},
        {"-2 5000", &GameLimits, LevelProblem::TooTall},
        {"32766 1", &GameLimits, LevelProblem::None},
        {"32767 0", &GameLimits, LevelProblem::TooWide},
        {"240 240", &EditorLimits, LevelProblem::None},
        {"240 241", &EditorLimits, LevelProblem::TooTall},
        {"241 240", &EditorLimits, LevelProblem::TooManyCells},
        {"241 0", &EditorLimits, LevelProblem::TooWide},
        {"-2 0", &EditorLimits, LevelProblem::BelowZero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        LevelText level;
        // Cell numbers follow the size so that a reader filling cells before checking the size
        // would be caught below.
        const LevelProblem problem = Read(Names + c.header + "\r\n1 2 3\r\n", *c.limits, level);
        EXPECT_EQ(problem, c.problem);
        if (problem != LevelProblem::None) {
            EXPECT_TRUE(level.cells.empty()) << "cells are read only for an accepted size";
        }
    }
}

TEST(LevelTextOf, WritersLayout) {
    LevelText level;
    level.paletteName = "VEKTRO.PAL";
    level.tileName = "VK_BACK.TIL";
    level.dataName = "VK_DATA.DAT";
    level.maxCol = 2;
    level.maxRow = 1;
    level.cells = {7, 12, 255, 0, 99, 100};
    // Each cell is right-aligned in four characters, so a three-digit number still has a blank
    // before it.
    EXPECT_EQ(LevelTextOf(level),
              "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n2 1\r\n   7  12 255\r\n   0  99 100\r\n");
    // With no columns the two rows still write their line ends; with no rows, further down, the
    // text stops after the size line.
    level.maxCol = -1;
    level.maxRow = 1;
    level.cells.clear();
    EXPECT_EQ(LevelTextOf(level), "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n-1 1\r\n\r\n\r\n");
    level.maxRow = -1;
    EXPECT_EQ(LevelTextOf(level), "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n-1 -1\r\n");
}

// What the writers lay out reads back as the same level.
TEST(LevelTextOf, ReadsBackUnchanged) {
    LevelText level;
    level.paletteName = "P";
    level.tileName = "T";
    level.dataName = "D";
    level.maxCol = 15;
    level.maxRow = 3;
    // 16 columns by 4 rows make 64 cells; a step of 37, taken modulo 256, gives 64 different
    // values, so a swapped or shifted cell shows.
    for (int i = 0; i < 64; ++i)
        level.cells.push_back(uint8_t(i * 37));
    const std::string text = LevelTextOf(level);
    LevelText back;
    ASSERT_EQ(Read(text, EditorLimits, back), LevelProblem::None);
    EXPECT_EQ(back.cells, level.cells);
    // Writing the level again also covers the names and the size, which are not compared one by
    // one.
    EXPECT_EQ(LevelTextOf(back), text);
}
