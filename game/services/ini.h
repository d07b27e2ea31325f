// game/services/ini.h -- a small reader for INI-style files.
#pragma once
#include <cstdint>
#include <string>

struct IniPair {
    std::string name;    // the key to look for, any letter case
    std::string value;   // written when the key is found in the section
};

// 0 when the file was read to its end, 1 when it cannot be opened (no value touched).
uint8_t ReadIniSection(const std::string& fileName, const std::string& section, int16_t count,
                       IniPair* pairs);
// Normalises line in place; returns the 0-based index of the last "=" outside double
// quotes, or -1.
int StripIniLine(std::string& line);
std::string UpperCaseCopy(const std::string& text);
