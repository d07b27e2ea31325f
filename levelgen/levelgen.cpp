// levelgen/levelgen.cpp -- the generator's answers and the text of a blank level.
#include "levelgen/levelgen.h"

#include <cassert>

#include "formats/levelfile.h"
#include "formats/number.h"

AnswerKind ConvertAnswer(std::string_view token, int16_t& value) {
    uint32_t wrapped = 0;
    if (!ParseWholeNumberWrapped(token, wrapped)) {
        return AnswerKind::NotANumber;   // "", "+", "-", "$", "-$", "12abc"
    }
    int32_t whole = 0;
    if (!ParseWholeNumber(token, whole) || whole > INT16_MAX || whole < INT16_MIN) {
        return AnswerKind::OutOfRange;
    }
    value = int16_t(whole);
    return AnswerKind::Number;
}

std::string LevelFileName(int16_t level) {
    assert(level >= LowestLevel && level <= HighestLevel && "level number checked by the caller");
    // The number right-aligned in two characters, a leading blank turned into "0".
    char field[2] = {' ', char('0' + level % 10)};
    if (level >= 10) {
        field[0] = char('0' + level / 10);
    }
    if (field[0] == ' ') {
        field[0] = '0';
    }
    return "Vektro" + std::string(field, 2) + ".LEV";
}

std::string LevelHeaderText(int16_t width, int16_t height) {
    LevelText level;
    level.paletteName = "VEKTRO.PAL";
    level.tileName = "VK_BACK.TIL";
    level.dataName = "VK_DATA.DAT";
    level.maxCol = width;
    level.maxRow = height;
    return LevelHeaderOf(level);
}

int32_t CellLineCount(int16_t height) {
    // Rows 0 to height inclusive; none for a negative height.
    return height < 0 ? 0 : int32_t(height) + 1;
}

int32_t CellsPerLine(int16_t width) {
    // Columns 0 to width inclusive; none for a negative width.
    return width < 0 ? 0 : int32_t(width) + 1;
}
