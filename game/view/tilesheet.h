// game/view/tilesheet.h -- .TIL tile sheets (raw 16 x 16 tiles, 256 bytes each) and the
// game's four sheets.
#pragma once
#include <cstdint>

#include "formats/tilesheet.h"

constexpr int MapSheetTiles = 81;

extern uint8_t* ShipSheet;      // "VK_SHIP.TIL"
extern uint8_t* WeaponSheet;    // "VK_WEAP.TIL"
extern uint8_t* PowerUpSheet;   // "VK_PUps.TIL"
// On a cache line, so each tile is four whole lines (the map renderer loads them whole).
alignas(64) extern uint8_t MapTileSheet[MapSheetTiles * TileBytes];
extern uint16_t MapTileCount;   // tiles loaded into MapTileSheet

// Why a sheet file is refused.
enum class SheetProblem : uint8_t {
    None,
    NothingToAllocate,    // an allocated sheet without one whole tile: a request of 0 bytes
    TooLargeToAllocate,   // an allocated sheet of 256 tiles or more: beyond one 16-bit request
    TooFewTiles,          // fewer tiles than the caller draws from
};

// What loading a sheet file of fileSize bytes gives: the tiles taken, or why it is refused.
struct SheetPlan {
    SheetProblem problem;
    uint16_t tiles;   // tiles to read (0 when refused for the allocation)
    uint64_t bytes;   // the whole tiles of the file in bytes, never wrapped (the request)
};

// The decisions of LoadTileSheet for a file of fileSize bytes, over nothing but numbers: an
// allocated sheet (allocated true) takes every whole tile, 1 to 255 of them; a caller's
// store of `capacity` tiles takes what fits. tilesNeeded is the least the caller accepts.
SheetPlan PlanTileSheet(int64_t fileSize, bool allocated, uint16_t capacity, uint16_t tilesNeeded);

// Loads a sheet and returns the number of tiles read. With sheet null the sheet is
// allocated at the file's size (one 16-bit request: at most 255 tiles); otherwise the file
// is read into the given store of `capacity` tiles, and tiles beyond the capacity are not
// read. Loading into MapTileSheet also sets MapTileCount. Ends the program (exit code 0)
// with "Cannot find file: " + name when the file cannot be opened, with
// "Out of memory error loading " + name / "Tryed to allocate N bytes" when an allocated
// sheet would be empty or too large for the request, and with "Too few tiles in " + name +
// ": N found, M needed" when it has fewer than tilesNeeded tiles.
uint16_t LoadTileSheet(const char* name, uint8_t*& sheet, uint16_t capacity = 255, uint16_t tilesNeeded = 0);

// LoadTileSheet into an allocated sheet that the game draws tiles 0 .. tilesNeeded - 1 from.
uint16_t LoadSpriteSheet(const char* name, uint8_t*& sheet, uint16_t tilesNeeded);

inline const uint8_t* TileOf(const uint8_t* sheet, int n) { return sheet + n * TileBytes; }
