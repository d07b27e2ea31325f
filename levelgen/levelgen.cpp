// levelgen/levelgen.cpp -- the generator's answers and the text of a blank level.
#include "levelgen/levelgen.h"

#include <cassert>

namespace {

// Value of one digit in the given base, or -1 when c is not such a digit.
int DigitValue(char c, int base) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
        digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
    }
    return digit < base ? digit : -1;
}

}  // namespace

AnswerKind ConvertAnswer(std::string_view token, int16_t& value) {
    size_t at = 0;
    bool negative = false;
    if (at < token.size() && (token[at] == '+' || token[at] == '-')) {
        negative = token[at] == '-';
        ++at;
    }
    int base = 10;
    if (at < token.size() && token[at] == '$') {
        base = 16;
        ++at;
    }
    if (at == token.size()) {
        return AnswerKind::NotANumber;   // "", "+", "-", "$", "-$"
    }
    // The magnitude stops growing once it is past what any 16-bit value needs, so a long
    // run of digits cannot overflow; the rest of the token is still checked for format.
    int32_t magnitude = 0;
    bool tooLarge = false;
    for (; at < token.size(); ++at) {
        const int digit = DigitValue(token[at], base);
        if (digit < 0) {
            return AnswerKind::NotANumber;
        }
        if (!tooLarge) {
            magnitude = magnitude * base + digit;
            tooLarge = magnitude > 32768;
        }
    }
    const int32_t signedValue = negative ? -magnitude : magnitude;
    if (tooLarge || signedValue > INT16_MAX || signedValue < INT16_MIN) {
        return AnswerKind::OutOfRange;
    }
    value = int16_t(signedValue);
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
    return "VEKTRO.PAL\r\nVK_BACK.TIL\r\nVK_DATA.DAT\r\n" + std::to_string(width) + " " +
           std::to_string(height) + "\r\n";
}

int32_t CellLineCount(int16_t height) {
    // Rows 0 to height inclusive; none for a negative height.
    return height < 0 ? 0 : int32_t(height) + 1;
}

int32_t CellsPerLine(int16_t width) {
    // Columns 0 to width inclusive; none for a negative width.
    return width < 0 ? 0 : int32_t(width) + 1;
}
