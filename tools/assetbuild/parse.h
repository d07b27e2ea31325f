// tools/assetbuild/parse.h -- small helpers shared by the source readers.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct SourceText;

// The line without a comment: everything from the first "#" on goes.
std::string WithoutComment(const std::string& line);

// Blank-separated words of a line.
std::vector<std::string> Words(const std::string& line);

// A whole decimal number (optional sign); false when the word is anything else.
bool ParseNumber(const std::string& word, long& value);

// Is the line empty or only blanks?
bool IsBlank(const std::string& line);

// A decimal number (a fraction allowed) within lowest..highest on the line of a source;
// Fail()s, naming the line, on anything else.
double Number(const SourceText& source, size_t line, const std::string& word, double lowest, double highest);
