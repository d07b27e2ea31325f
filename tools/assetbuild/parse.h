// tools/assetbuild/parse.h -- small helpers shared by the source readers.
#pragma once
#include <string>
#include <vector>

// The line without a comment: everything from the first "#" on goes.
std::string WithoutComment(const std::string& line);

// Blank-separated words of a line.
std::vector<std::string> Words(const std::string& line);

// A whole decimal number (optional sign); false when the word is anything else.
bool ParseNumber(const std::string& word, long& value);

// Is the line empty or only blanks?
bool IsBlank(const std::string& line);
