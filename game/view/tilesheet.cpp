// game/view/tilesheet.cpp -- the .TIL loader and the game's four sheets.
//
// A sheet file is raw 256-byte tiles, tile n at byte 256 * n; a trailing part of a tile is
// ignored. Failures end the program with exit code 0 after the loader's own messages.
#include "game/view/tilesheet.h"

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/runtime.h"

uint8_t* ShipSheet;
uint8_t* WeaponSheet;
uint8_t* PowerUpSheet;
uint8_t MapTileSheet[MapSheetTiles * TileBytes];
uint16_t MapTileCount;

namespace {

// An allocated sheet is asked for in one 16-bit request: 255 tiles at most.
constexpr uint32_t LargestRequest = 0xFFFF;

[[noreturn]] void CannotFind(const char* name) {
    ConsoleWriteLine(std::string("Cannot find file: ") + name);
    Halt(0);
}

// bytes is the sheet's size as the file gives it, never wrapped.
[[noreturn]] void OutOfMemory(const char* name, uint64_t bytes) {
    ConsoleWriteLine(std::string("Out of memory error loading ") + name);
    ConsoleWriteLine("Tryed to allocate " + std::to_string(bytes) + " bytes");
    Halt(0);
}

}  // namespace

uint16_t LoadTileSheet(const char* name, uint8_t*& sheet, uint16_t capacity) {
    DosFile* file = DosOpen(name);
    if (file == nullptr)
        CannotFind(name);

    const uint64_t tiles = TileCountOfSize(DosFileSize(file));
    const uint64_t bytes = tiles * TileBytes;

    uint32_t toRead = 0;
    if (sheet == nullptr) {
        if (bytes <= LargestRequest)
            sheet = static_cast<uint8_t*>(Allocate(uint32_t(bytes)));   // 0 bytes gives null
        if (sheet == nullptr) {
            DosClose(file);
            OutOfMemory(name, bytes);
        }
        toRead = uint32_t(tiles);
    } else {
        // A caller's store holds `capacity` tiles: the tiles beyond it are left in the file.
        toRead = TilesThatFit(tiles, capacity);
    }

    // A short read is not reported; what was read stays.
    std::vector<uint8_t> records(size_t(toRead) * TileBytes);
    records.resize(DosRead(file, records.data(), uint32_t(records.size())));
    DosClose(file);
    ReadTileRecords(records, toRead, sheet);
    const uint16_t count = uint16_t(toRead);
    if (sheet == MapTileSheet)
        MapTileCount = count;
    return count;
}

uint16_t LoadSpriteSheet(const char* name, uint8_t*& sheet, uint16_t tilesNeeded) {
    const uint16_t count = LoadTileSheet(name, sheet);
    if (count < tilesNeeded) {
        ConsoleWriteLine(std::string("Too few tiles in ") + name + ": " + std::to_string(count) +
                         " found, " + std::to_string(tilesNeeded) + " needed");
        Halt(0);
    }
    return count;
}
