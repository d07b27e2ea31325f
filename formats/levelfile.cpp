// formats/levelfile.cpp -- the level reader and the writers' layout.
#include "formats/levelfile.h"

#include <cassert>

#include "formats/number.h"

namespace {

constexpr int CtrlZ = 26;
constexpr std::string_view LineEnd = "\r\n";

// Reading position in the file's bytes; the end of the text is the end of the bytes or
// the first Ctrl-Z.
struct LevelReader {
    std::span<const uint8_t> bytes;   // the file's bytes
    size_t at;                        // the next byte to read
    bool badNumber;                   // a token was not a whole number: every later one reads 0
    bool missing;                     // the last number asked for was not there
};

// The next byte, or -1 at the end of the text.
int Peek(const LevelReader& reader) {
    if (reader.at >= reader.bytes.size() || reader.bytes[reader.at] == CtrlZ)
        return -1;
    return reader.bytes[reader.at];
}

// One name line up to its line end, at most MaxNameLength characters kept.
std::string ReadNameLine(LevelReader& reader) {
    std::string line;
    int c;
    while ((c = Peek(reader)) != -1 && c != '\r' && c != '\n') {
        if (line.size() < MaxNameLength)
            line.push_back(char(c));
        ++reader.at;
    }
    if (Peek(reader) == '\r')
        ++reader.at;
    if (Peek(reader) == '\n')
        ++reader.at;
    return line;
}

// The next whole number: 0 when it is missing, and 0 from the first token that is not a
// number on. The token is taken whole, however long it is.
int32_t ReadNumber(LevelReader& reader) {
    int c;
    while ((c = Peek(reader)) != -1 && c <= ' ')
        ++reader.at;
    const size_t start = reader.at;
    while ((c = Peek(reader)) != -1 && c > ' ')
        ++reader.at;
    reader.missing = reader.at == start;
    if (reader.at == start || reader.badNumber)
        return 0;
    const std::string_view token(reinterpret_cast<const char*>(reader.bytes.data()) + start, reader.at - start);
    int32_t value = 0;
    if (!ParseWholeNumber(token, value)) {
        reader.badNumber = true;
        return 0;
    }
    return value;
}

LevelProblem CheckSize(int32_t maxCol, int32_t maxRow, const LevelLimits& limits) {
    if (maxRow + 1 > limits.maxRows)
        return LevelProblem::TooTall;
    if (maxCol < -1 || maxRow < -1)
        return LevelProblem::BelowZero;
    if (uint64_t(maxCol + 1) * uint64_t(maxRow + 1) > limits.maxCells)
        return LevelProblem::TooManyCells;
    if (maxCol + 1 > limits.maxColumns)
        return LevelProblem::TooWide;
    return LevelProblem::None;
}

}  // namespace

LevelProblem ReadLevelText(std::span<const uint8_t> bytes, const LevelLimits& limits, LevelText& level) {
    LevelReader reader{bytes, 0, false, false};
    level.paletteName = ReadNameLine(reader);
    level.tileName = ReadNameLine(reader);
    level.dataName = ReadNameLine(reader);
    level.maxCol = int16_t(uint32_t(ReadNumber(reader)));
    const bool widthMissing = reader.missing;
    level.maxRow = int16_t(uint32_t(ReadNumber(reader)));
    level.cells.clear();
    level.badNumber = reader.badNumber;
    level.sizeGiven = !widthMissing && !reader.missing && !reader.badNumber;

    const LevelProblem problem = CheckSize(level.maxCol, level.maxRow, limits);
    if (problem != LevelProblem::None)
        return problem;
    const size_t count = size_t(level.maxCol + 1) * size_t(level.maxRow + 1);
    level.cells.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (reader.badNumber || Peek(reader) == -1)
            break;   // every cell from here on reads 0, as resize left it
        level.cells[i] = uint8_t(uint32_t(ReadNumber(reader)));
    }
    level.badNumber = reader.badNumber;
    return LevelProblem::None;
}

std::string LevelHeaderOf(const LevelText& level) {
    std::string text;
    for (const std::string* name : {&level.paletteName, &level.tileName, &level.dataName}) {
        text += *name;
        text += LineEnd;
    }
    text += std::to_string(level.maxCol) + " " + std::to_string(level.maxRow);
    text += LineEnd;
    return text;
}

void AppendLevelCell(std::string& text, uint8_t value) {
    char field[4] = {' ', ' ', ' ', char('0' + value % 10)};
    if (value >= 10)
        field[2] = char('0' + value / 10 % 10);
    if (value >= 100)
        field[1] = char('0' + value / 100);
    text.append(field, 4);
}

std::string LevelTextOf(const LevelText& level) {
    std::string text = LevelHeaderOf(level);
    const int32_t columns = level.maxCol < 0 ? 0 : int32_t(level.maxCol) + 1;
    const int32_t rows = level.maxRow < 0 ? 0 : int32_t(level.maxRow) + 1;
    assert(level.cells.size() >= size_t(columns) * size_t(rows) && "every cell is given");
    text.reserve(text.size() + size_t(rows) * (size_t(columns) * 4 + 2));
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c)
            AppendLevelCell(text, level.cells[size_t(r) * size_t(columns) + size_t(c)]);
        text += LineEnd;
    }
    return text;
}
