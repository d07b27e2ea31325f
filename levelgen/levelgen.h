// levelgen/levelgen.h -- the generator's answers and the text of a blank level.
//
// An answer is a whole number: an optional "+" or "-", then decimal digits, or "$" and
// hexadecimal digits. It is held as a 16-bit signed integer; answers outside -32768..32767
// are refused rather than cut to 16 bits.
//
// A blank level is the three name lines, the line "W H", then H + 1 cell lines of W + 1
// times " 255", every line ending in CR LF. W and H are written as typed, once they are
// within the sizes below.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class AnswerKind : uint8_t {
    Number,       // a whole number in range; the value is set
    NotANumber,   // letters, a lone sign or "$", digits followed by other characters
    OutOfRange,   // a whole number outside -32768..32767
};

// Converts one answer token (no blanks in it) to a 16-bit value.
AnswerKind ConvertAnswer(std::string_view token, int16_t& value);

// Level numbers the generator accepts.
constexpr int16_t LowestLevel = 0;
constexpr int16_t HighestLevel = 99;

// Sizes the generator writes: those of a map the game loads (at least one cell, at most
// 1023 rows, a 16-bit column count and at most 65535 cells). Every map the editor opens
// (241 x 241 cells at most) is among them.
constexpr int16_t HighestWidth = 32766;    // W: 32767 columns
constexpr int16_t HighestHeight = 1022;    // H: 1023 rows
constexpr int32_t MostCells = 65535;       // (W + 1) * (H + 1)

// The exit code of a level number or size that is refused (no file is written). It is
// neither a DOS error number nor a run-time error number of the generator.
constexpr int RefusedAnswerExitCode = 97;

// "Vektro" + the level number in two characters + ".LEV": Vektro07.LEV for level 7.
std::string LevelFileName(int16_t level);

// The file-name lines and the size line, each with its CR LF.
std::string LevelHeaderText(int16_t width, int16_t height);

// Cell lines and cells per line of a blank level (0 when the bound is negative).
int32_t CellLineCount(int16_t height);
int32_t CellsPerLine(int16_t width);

// Bytes of the longest cell line: 32768 cells of " 255" and its CR LF.
constexpr int32_t CellTextBytes = 4;
constexpr int32_t MaxCellLineBytes = 32768 * CellTextBytes + 2;
