// tests/editor/editor_files.h -- the files the end-to-end runs of worldedit work on: tile
// sheets, palettes and levels made to be recognised, and the scratch directory the editor
// runs in.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/editor/editor_script.h"
#include "tests/support/run_program.h"

// A tile sheet whose tile n is filled with colour 32 + n.
inline std::string TileSheetBytes(int count) {
    std::string bytes;
    for (int n = 0; n < count; ++n) bytes += std::string(256, char(32 + n));
    return bytes;
}

inline std::string PaletteFileBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7) % 64);
    return bytes;
}

using Cells = std::vector<std::vector<int>>;

// A level in the writers' layout, from rows of cell values.
inline std::string LevelFile(const std::string& names, const Cells& rows) {
    std::string text = names + std::to_string(int(rows[0].size()) - 1) + " " + std::to_string(int(rows.size()) - 1) + "\r\n";
    for (const auto& row : rows) {
        for (int v : row) {
            char field[8];
            std::snprintf(field, sizeof field, "%4d", v);
            text += field;
        }
        text += "\r\n";
    }
    return text;
}

inline Cells EmptyCells(int columns, int rows) {
    return Cells(size_t(rows), std::vector<int>(size_t(columns), 255));
}

// Cells all different from their neighbours: value (3 c + 7 r) mod 30, so every view of
// the level looks different.
inline Cells PatternCells(int columns, int rows) {
    Cells cells = EmptyCells(columns, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) cells[size_t(r)][size_t(c)] = (3 * c + 7 * r) % 30;
    return cells;
}

inline const std::string WorldNames = "T.PAL\r\nT.TIL\r\nT.DAT\r\n";

// A scratch directory the editor is started in; every file in it can be compared.
struct WorkDir {
    std::string path = MakeTempDir("worldedit-work");
    ~WorkDir() { RemoveTree(path); }
    std::string File(const std::string& name) const { return path + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const { WriteFile(File(name), bytes); }
    std::string Read(const std::string& name) const { return ReadFile(File(name)); }
    // Every file but the scripts and the captures, by name.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path)) {
            if (!e.is_regular_file()) continue;
            const std::string name = std::filesystem::relative(e.path(), path).string();
            if (name.ends_with(".txt") || name.ends_with(".png")) continue;
            files[name] = ReadFile(e.path().string());
        }
        return files;
    }
    // A world T.LEV with its palette and a sheet of `tiles` tiles.
    void World(const std::string& level, int tiles = 30) const {
        Write("T.LEV", level);
        Write("T.PAL", PaletteFileBytes(768));
        Write("T.TIL", TileSheetBytes(tiles));
    }
};

#ifdef WORLDEDIT_PATH
inline ProgramRun RunWorldedit(const WorkDir& dir, const Script& script,
                               std::map<std::string, std::string> environment = {}) {
    dir.Write("script.txt", script.text);
    environment["VW_SCRIPT"] = dir.File("script.txt");
    return RunProgram(WORLDEDIT_PATH, {}, dir.path, environment);
}
#endif

inline IndexedImage Picture(const WorkDir& dir, const std::string& name) {
    IndexedImage image;
    EXPECT_TRUE(ReadIndexedPng(dir.File(name), image)) << name;
    return image;
}

inline uint8_t PixelAt(const IndexedImage& image, int x, int y) {
    return image.pixels[size_t(y * image.width + x)];
}
