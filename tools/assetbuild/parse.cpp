// tools/assetbuild/parse.cpp -- small helpers shared by the source readers.
#include "tools/assetbuild/parse.h"

#include <cerrno>
#include <cstdlib>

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
            word.push_back(c);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

bool ParseNumber(const std::string& word, long& value) {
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
