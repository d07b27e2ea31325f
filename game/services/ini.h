// game/services/ini.h -- a small reader for INI-style files.
#pragma once
#include <cstdint>
#include <span>
#include <string>

struct IniPair {
    std::string name;    // the key to look for, any letter case
    std::string value;   // written when the key is found in the section
};

// Fills in the value of every pair whose name the section of these file bytes assigns;
// the other values are left as they are. Everything in the text is accepted.
void ReadIniText(std::span<const uint8_t> bytes, const std::string& section, int16_t count, IniPair* pairs);
// 0 when the file was read to its end, 1 when it cannot be opened (no value touched).
// Files longer than 16 MiB are read as far as that.
uint8_t ReadIniSection(const std::string& fileName, const std::string& section, int16_t count,
                       IniPair* pairs);
// Normalises line in place; returns the 0-based index of the last "=" outside double
// quotes, or -1.
int StripIniLine(std::string& line);
std::string UpperCaseCopy(const std::string& text);
