// game/shell/game.h -- VEKTRO from start to exit: banners, command line, start-up and
// shutdown in their fixed order, and the game's exit handler.
#pragma once
#include <cstdint>
#include <string>

extern std::string LevelText;        // "00", or the level number from the command line
extern std::string LevelFileName;    // "VEKTRO" + LevelText + ".LEV"
extern int32_t LevelNumber;          // the level playing: 0, the command line's, or a later one
extern uint8_t* BackBuffer;          // the off-screen frame: 64,400 bytes

constexpr uint32_t BackBufferBytes = 64400;

// Acts on the command-line arguments from left to right, with their messages; ends the
// program on a bad flag or level number.
void ProcessCommandLine();

// The level text for a level number: right-aligned in two characters, a leading blank
// turned into "0".
std::string FormatLevelText(int32_t level);

// The average frame rate figure: FrameCount / TotalTicks * 240 with two decimals.
std::string AverageFrameRateText(uint32_t frames, int32_t ticks);

void GameExitHandler();

// After a level's goal: plays level LevelNumber + 1 when its file is there (the map, the
// palette, the tiles, the data file and the objects anew; a fault in them ends the game
// with its message as at start-up); false, having changed nothing, when there is none.
bool StartNextLevel();

// Start-up: banner, command line, files, the machine, the level's objects, the help pages.
void StartGame();
// Shutdown: everything given back in order, the closing banner and the figures.
void EndGame();
// The whole run: start-up, the main loop, shutdown, exit code 0.
void RunGame();
