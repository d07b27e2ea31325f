// game/view/tilesheet.h -- .TIL tile sheets (raw 16 x 16 tiles, 256 bytes each) and the
// game's four sheets.
#pragma once
#include <cstdint>

#include "formats/tilesheet.h"

constexpr int MapSheetTiles = 81;

extern uint8_t* ShipSheet;      // "VK_SHIP.TIL"
extern uint8_t* WeaponSheet;    // "VK_WEAP.TIL"
extern uint8_t* PowerUpSheet;   // "VK_PUps.TIL"
extern uint8_t MapTileSheet[MapSheetTiles * TileBytes];
extern uint16_t MapTileCount;   // tiles loaded into MapTileSheet

// Loads a sheet and returns the number of tiles read. With sheet null the sheet is
// allocated at the file's size (one 16-bit request: at most 255 tiles); otherwise the file
// is read into the given store of `capacity` tiles, and tiles beyond the capacity are not
// read. Loading into MapTileSheet also sets MapTileCount. Ends the program (exit code 0)
// with "Cannot find file: " + name when the file cannot be opened, and with
// "Out of memory error loading " + name / "Tryed to allocate N bytes" when an allocated
// sheet would be empty or too large for the request.
uint16_t LoadTileSheet(const char* name, uint8_t*& sheet, uint16_t capacity = 255);

// LoadTileSheet into an allocated sheet that the game draws tiles 0 .. tilesNeeded - 1
// from; a sheet with fewer tiles ends the program (exit code 0) with
// "Too few tiles in " + name + ": N found, M needed".
uint16_t LoadSpriteSheet(const char* name, uint8_t*& sheet, uint16_t tilesNeeded);

inline const uint8_t* TileOf(const uint8_t* sheet, int n) { return sheet + n * TileBytes; }
