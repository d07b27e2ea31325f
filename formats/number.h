// formats/number.h -- whole numbers as the suite's text files and command lines write
// them: an optional "+" or "-", then decimal digits or "$" and hexadecimal digits.
#pragma once
#include <cstdint>
#include <string_view>

// true and the value when the whole text is such a number within 32 bits.
bool ParseWholeNumber(std::string_view text, int32_t& value);

// true when the whole text is such a number of any length; value is the number modulo
// 2^32, so its low bits are exact however long it is.
bool ParseWholeNumberWrapped(std::string_view text, uint32_t& value);
