// game/view/tilesheet.cpp -- the .TIL loader and the game's four sheets.
//
// A sheet file is raw 256-byte tiles, tile n at byte 256 * n; a trailing part of a tile is
// ignored. Failures end the program with exit code 0 after the loader's own messages.
#include "game/view/tilesheet.h"

#include <string>
#include <vector>

#include "platform/pc/console.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/runtime.h"

uint8_t* ShipSheet;
uint8_t* WeaponSheet;
uint8_t* PowerUpSheet;
alignas(64) uint8_t MapTileSheet[MapSheetTiles * TileBytes];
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

SheetPlan PlanTileSheet(int64_t fileSize, bool allocated, uint16_t capacity, uint16_t tilesNeeded) {
    const uint64_t tiles = TileCountOfSize(fileSize);
    SheetPlan plan{SheetProblem::None, 0, tiles * TileBytes};
    if (!allocated) {
        // A caller's store holds `capacity` tiles: the tiles beyond it are left in the file.
        plan.tiles = uint16_t(TilesThatFit(tiles, capacity));
    } else if (plan.bytes == 0) {
        plan.problem = SheetProblem::NothingToAllocate;   // a request of 0 bytes gives no block
    } else if (plan.bytes > LargestRequest) {
        plan.problem = SheetProblem::TooLargeToAllocate;
    } else {
        plan.tiles = uint16_t(tiles);
    }
    if (plan.problem == SheetProblem::None && plan.tiles < tilesNeeded)
        plan.problem = SheetProblem::TooFewTiles;
    return plan;
}

uint16_t LoadTileSheet(const char* name, uint8_t*& sheet, uint16_t capacity, uint16_t tilesNeeded) {
    DosFile* file = DosOpen(name);
    if (file == nullptr)
        CannotFind(name);

    const SheetPlan plan = PlanTileSheet(DosFileSize(file), sheet == nullptr, capacity, tilesNeeded);
    switch (plan.problem) {
    case SheetProblem::None:
        break;
    case SheetProblem::NothingToAllocate:
    case SheetProblem::TooLargeToAllocate:
        DosClose(file);
        OutOfMemory(name, plan.bytes);
    case SheetProblem::TooFewTiles:
        DosClose(file);
        ConsoleWriteLine(std::string("Too few tiles in ") + name + ": " + std::to_string(plan.tiles) +
                         " found, " + std::to_string(tilesNeeded) + " needed");
        Halt(0);
    }
    if (sheet == nullptr)
        sheet = static_cast<uint8_t*>(Allocate(uint32_t(plan.tiles) * TileBytes));

    // A short read is not reported; what was read stays.
    std::vector<uint8_t> records;
    DosReadAll(file, records, uint32_t(plan.tiles) * TileBytes);
    DosClose(file);
    ReadTileRecords(records, plan.tiles, sheet);
    if (sheet == MapTileSheet)
        MapTileCount = plan.tiles;
    return plan.tiles;
}

uint16_t LoadSpriteSheet(const char* name, uint8_t*& sheet, uint16_t tilesNeeded) {
    return LoadTileSheet(name, sheet, 255, tilesNeeded);
}
