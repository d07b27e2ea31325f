// tests/editor/editor_files.h -- the files of an editor's end-to-end test: tile sheets,
// palettes and levels built here, a scratch directory to run the real worldedit in, and
// its captures.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/editor/editor_script.h"
#include "tests/support/run_program.h"

#ifndef WORLDEDIT_PATH
#error "WORLDEDIT_PATH names the worldedit binary"
#endif

//-----------------------------------------------------------------------------
// Files
//-----------------------------------------------------------------------------
// A tile sheet whose tile n is filled with colour 32 + n.
inline std::string Tiles(int count) {
    std::string bytes;
    for (int n = 0; n < count; ++n) bytes += std::string(256, char(32 + n));
    return bytes;
}

inline std::string PaletteBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7) % 64);
    return bytes;
}

// A level in the writers' layout, from rows of cell values.
inline std::string LevelText(const std::string& names, const std::vector<std::vector<int>>& rows) {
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

inline std::vector<std::vector<int>> Blank(int columns, int rows) {
    return std::vector<std::vector<int>>(size_t(rows), std::vector<int>(size_t(columns), 255));
}

inline const std::string TNames = "T.PAL\r\nT.TIL\r\nT.DAT\r\n";

// A scratch directory the editor is started in; every file in it can be compared.
struct EditorDir {
    std::string path = MakeTempDir("worldedit");
    ~EditorDir() { RemoveTree(path); }
    void Write(const std::string& name, const std::string& bytes) const { WriteFile(path + "/" + name, bytes); }
    std::string Read(const std::string& name) const { return ReadFile(path + "/" + name); }
    std::vector<std::pair<std::string, std::string>> Files() const {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(path)) {
            if (!e.is_regular_file()) continue;
            const std::string name = std::filesystem::relative(e.path(), path).string();
            if (name == "script.txt" || name.ends_with(".png")) continue;
            files.emplace_back(name, ReadFile(e.path().string()));
        }
        std::sort(files.begin(), files.end());
        return files;
    }
    // A world T.LEV with its palette and a sheet of `tiles` tiles.
    void World(const std::string& level, int tiles = 30) const {
        Write("T.LEV", level);
        Write("T.PAL", PaletteBytes(768));
        Write("T.TIL", Tiles(tiles));
    }
};

inline ProgramRun RunEditor(const EditorDir& dir, const Script& script,
                     std::map<std::string, std::string> environment = {}) {
    dir.Write("script.txt", script.text);
    environment["VW_SCRIPT"] = dir.path + "/script.txt";
    return RunProgram(WORLDEDIT_PATH, {}, dir.path, environment);
}

inline IndexedImage Captured(const EditorDir& dir, const std::string& name) {
    IndexedImage image;
    EXPECT_TRUE(ReadIndexedPng(dir.path + "/" + name, image)) << name;
    return image;
}

inline uint8_t PixelOf(const IndexedImage& image, int x, int y) {
    return image.pixels[size_t(y * image.width + x)];
}

