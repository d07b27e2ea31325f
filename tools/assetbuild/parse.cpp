// tools/assetbuild/parse.cpp -- small helpers shared by the source readers.
#include "tools/assetbuild/parse.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "tools/assetbuild/assetbuild.h"

// These helpers take one source line apart for the text readers: the comment is cut off, the rest
// split into words, and a word turned into a number. The integer parser reports a bad word through
// its result and leaves the message to the caller, while the decimal one fails by itself and names
// the line.
std::string WithoutComment(const std::string& line) {
    const size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            // Only a space or a tab separates words, so any other character, a carriage return
            // included, stays in the word.
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool ParseNumber(const std::string& word, long& value) {
    // At most nine characters, sign included, keeps the value within 999,999,999, so strtol cannot
    // overflow even a 32-bit long. On false, value is left untouched.
    if (word.empty() || word.size() > 9) return false;
    size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    if (i == word.size()) return false;
    for (size_t k = i; k < word.size(); ++k) {
        if (word[k] < '0' || word[k] > '9') return false;
    }
    value = std::strtol(word.c_str(), nullptr, 10);
    return true;
}

bool IsBlank(const std::string& line) {
    for (char c : line) {
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

double Number(const SourceText& source, size_t line, const std::string& word, double lowest, double highest) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5x" leaves end short of the
    // terminator; "inf", "nan" and an overflowing "1e999" are caught by isfinite.
    if (word.empty() || *end != '\0' || !std::isfinite(v))
        Fail(Where(source, line), "\"" + word + "\" is not a number");
    if (v < lowest || v > highest)
        Fail(Where(source, line), word + " lies outside " + std::to_string(lowest) + " .. " + std::to_string(highest));
    return v;
}
