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
extern uint8_t* LevelPalette;   // the level's 768-byte palette; the cycler turns it in place

// Reads the level, its palette and its tile sheet; ends the program on failure.
void LoadLevel(const std::string& name);
void ReleaseMap();
