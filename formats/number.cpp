// formats/number.cpp -- whole numbers in text.
#include "formats/number.h"

namespace {

// Turns text into whole numbers of 32 bits. Scan reads sign, base and digits for both parsers,
// which differ in whether they refuse a magnitude that is too large. The 99 returned here is above
// either base, so one test in Scan refuses foreign characters and, in decimal, letters.
int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Reads the number; magnitude is kept modulo 2^32 and `large` tells whether the true
// magnitude went beyond 2^31.
bool Scan(std::string_view text, bool& negative, uint32_t& magnitude, bool& large) {
    size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == text.size())
        return false;
    magnitude = 0;
    large = false;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit >= base)
            return false;
        const uint64_t next = uint64_t(magnitude) * uint64_t(base) + uint64_t(digit);
        // Once set it stays set, because magnitude wraps: $100000000 leaves magnitude 0 and only
        // this flag tells.
        large = large || next > 0x80000000u;
        magnitude = uint32_t(next);
    }
    return true;
}

}  // namespace

bool ParseWholeNumber(std::string_view text, int32_t& value) {
    bool negative, large;
    uint32_t magnitude;
    // Scan does not call 2^31 itself large, so the sign decides here: -2147483648 fits, 2147483648
    // is refused.
    if (!Scan(text, negative, magnitude, large) || large || (!negative && magnitude == 0x80000000u))
        return false;
    value = int32_t(negative ? 0u - magnitude : magnitude);
    return true;
}

bool ParseWholeNumberWrapped(std::string_view text, uint32_t& value) {
    bool negative, large;
    uint32_t magnitude;
    if (!Scan(text, negative, magnitude, large))
        return false;
    value = negative ? 0u - magnitude : magnitude;
    return true;
}
