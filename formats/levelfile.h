// formats/levelfile.h -- level files: the reader over a file's bytes and the writers' layout.
//
// A level file is text. Lines 1 to 3 name the palette file, the tile sheet file and the
// data file; each is taken up to its line end (CR LF, a lone CR or a lone LF) and cut at
// 255 characters. Then come whole numbers separated by any characters of code 32 or less:
// W and H (the highest column and row index) and (W + 1) * (H + 1) cell values, row 0
// first. A Ctrl-Z (code 26) ends the file as read. A missing number reads as 0; a token
// that is not a whole number reads as 0 and so does every number after it.
//
// Writers lay the file out as the three name lines, "W H" as plain decimal numbers, then
// one line per row of right-aligned four-character fields; every line ends with CR LF.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The largest map a reader accepts.
struct LevelLimits {
    int32_t maxColumns;   // W + 1 at most
    int32_t maxRows;      // H + 1 at most
    uint32_t maxCells;    // (W + 1) * (H + 1) at most
};

enum class LevelProblem : uint8_t {
    None,
    TooTall,        // H + 1 above limits.maxRows
    BelowZero,      // W or H below -1
    TooManyCells,   // (W + 1) * (H + 1) above limits.maxCells
    TooWide,        // W + 1 above limits.maxColumns
};

struct LevelText {
    std::string paletteName, tileName, dataName;   // each line as read, cut at 255
    int16_t maxCol = 0, maxRow = 0;                 // W and H as 16-bit
    std::vector<uint8_t> cells;   // (W+1)*(H+1) low 8 bits, row-major; missing cells 0
    bool badNumber = false;       // some token was not a whole number (it and all later read 0)
    bool sizeGiven = false;       // W and H were both there, each a whole number
};

// Longest name line kept.
constexpr size_t MaxNameLength = 255;

// Reads a level file's bytes into level. The size is checked in the order TooTall,
// BelowZero, TooManyCells, TooWide and the first problem found is returned; the names,
// maxCol and maxRow are set in any case, the cells only when the size is accepted (they
// are left empty otherwise).
LevelProblem ReadLevelText(std::span<const uint8_t> bytes, const LevelLimits& limits, LevelText& level);

// The three name lines and the "W H" line, each with its CR LF.
std::string LevelHeaderOf(const LevelText& level);

// Appends one cell as a field of four characters, the value right-aligned.
void AppendLevelCell(std::string& text, uint8_t value);

// The whole file in the writers' layout: LevelHeaderOf, then maxRow + 1 lines of
// maxCol + 1 fields each (none for a negative bound). level.cells must hold every cell.
std::string LevelTextOf(const LevelText& level);
