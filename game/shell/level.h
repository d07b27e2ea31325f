// game/shell/level.h -- the level file and the game's map.
#pragma once
#include <cstdint>
#include <string>

constexpr int MaxMapRows = 1023;

struct TileMapRecord {
    int16_t columns;            // W + 1
    int16_t rows;               // H + 1, at most 1023
    uint8_t* cells;             // columns * rows bytes, row-major
    uint16_t rowOffset[1024];   // rowOffset[r] = r * columns for r < rows
};

extern TileMapRecord TileMap;
extern uint8_t* LevelPalette;
extern std::string LevelDataName;   // the level file's third line: its data file   // the level's 768-byte palette; the cycler turns it in place

// Reads the level, its palette and its tile sheet; ends the program on failure.
void LoadLevel(const std::string& name);
void ReleaseMap();

// The level's data file: when the file LevelDataName names does not exist, LevelHasData is
// cleared (the built-in population); when it does, it is read into LevelPopulation, and a
// file that cannot be read or holds a fault ends the program with one line (the file, the
// line and the fault) and exit code 2.
void LoadLevelData();
constexpr int LevelDataExitCode = 2;
