// game/view/tilesheet.h -- .TIL tile sheets (raw 16 x 16 tiles, 256 bytes each) and the
// game's four sheets.
#pragma once
#include <cstdint>

constexpr int TileBytes = 256;
constexpr int MapSheetTiles = 81;

extern uint8_t* ShipSheet;      // "VK_SHIP.TIL"
extern uint8_t* WeaponSheet;    // "VK_WEAP.TIL"
extern uint8_t* PowerUpSheet;   // "VK_PUps.TIL"
extern uint8_t MapTileSheet[MapSheetTiles * TileBytes];
extern uint16_t MapTileCount;   // tiles loaded into MapTileSheet

// Loads a sheet. With sheet null the sheet is allocated at the file's size; otherwise
// the file is read into the given store of `capacity` tiles. Ends the program with the
// loader's messages when the file cannot be opened or nothing can be allocated.
uint16_t LoadTileSheet(const char* name, uint8_t*& sheet, uint16_t capacity = 255);

inline const uint8_t* TileOf(const uint8_t* sheet, int n) { return sheet + n * TileBytes; }
