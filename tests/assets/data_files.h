// tests/assets/data_files.h -- reading the built data files the way the game does.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline std::string DataPath(const std::string& name) { return std::string(VW_DATA_DIR) + "/" + name; }

// The whole file, or nothing when it cannot be read.
inline Bytes ReadData(const std::string& name) {
    std::ifstream in(DataPath(name), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool TileIsBlank(const Bytes& sheet, int tile) {
    for (int i = 0; i < 256; ++i) {
        if (sheet[size_t(tile * 256 + i)] != 0) return false;
    }
    return true;
}

// A level as the game reads it: three name lines, then a stream of numbers.
struct Level {
    std::string names[3];
    long w = 0, h = 0;
    std::vector<long> cells;
    bool wellFormed = false;   // every number present and a plain decimal
};

inline Level ReadLevel(const Bytes& data) {
    Level level;
    size_t at = 0;
    for (auto& name : level.names) {
        while (at < data.size() && data[at] != '\r') name.push_back(char(data[at++]));
        if (at + 1 < data.size() && data[at] == '\r' && data[at + 1] == '\n') at += 2;
        else return level;
    }
    auto next = [&](long& value) {
        while (at < data.size() && data[at] <= 32) ++at;
        std::string token;
        while (at < data.size() && data[at] > 32) token.push_back(char(data[at++]));
        if (token.empty() || token.find_first_not_of("-0123456789") != std::string::npos) return false;
        value = std::stol(token);
        return true;
    };
    if (!next(level.w) || !next(level.h) || level.w < 0 || level.h < 0 || level.w > 240 || level.h > 240) return level;
    for (long i = 0; i < (level.w + 1) * (level.h + 1); ++i) {
        long v = 0;
        if (!next(v)) return level;
        level.cells.push_back(v);
    }
    long extra = 0;
    level.wellFormed = !next(extra);
    return level;
}
