// game/shell/level.cpp -- the level file: three name lines, W and H, then the cells as one
// stream of whole numbers; the game's TileMap, palette and map tile sheet.
#include "game/shell/level.h"

#include <algorithm>
#include <string>
#include <vector>

#include "formats/leveldata.h"
#include "formats/levelfile.h"
#include "game/view/tilesheet.h"
#include "game/world/world.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "platform/pc/console.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/runtime.h"
#include "platform/pc/video.h"

TileMapRecord TileMap;
uint8_t* LevelPalette;
std::string LevelDataName;

namespace {

// The game's map: rows up to 1023, the column count 16-bit, and every cell offset within
// 16 bits.
constexpr LevelLimits GameLevelLimits = {32767, MaxMapRows, 65535};

// A level file larger than this is refused; no map the game accepts needs more.
constexpr uint32_t MaxLevelFileBytes = 64u << 20;

[[noreturn]] void Refuse(const std::string& message) {
    ConsoleWriteLine(message);
    Halt(0);
}

}  // namespace

void LoadLevel(const std::string& name) {
    DosFile* file = DosOpen(name.c_str());
    if (!file)
        Refuse("Cannot find file: " + name);
    if (DosFileSize(file) > int64_t(MaxLevelFileBytes)) {
        DosClose(file);
        Refuse(name + ": level files larger than 64 MB (" + std::to_string(MaxLevelFileBytes) +
               " bytes) are not supported!");
    }
    std::vector<uint8_t> bytes;
    DosReadAll(file, bytes, MaxLevelFileBytes);   // a read error ends the text, as the end of the file does
    DosClose(file);

    LevelText level;
    switch (ReadLevelText(bytes, GameLevelLimits, level)) {
    case LevelProblem::None:
        break;
    case LevelProblem::TooTall:
        Refuse("Map heights greater than 1024 tall are not supported!");
    case LevelProblem::BelowZero:
    case LevelProblem::TooWide:   // the 16-bit column count would wrap below zero
        Refuse("Map sizes below zero are not supported!");
    case LevelProblem::TooManyCells:
        Refuse("Maps larger than 65535 cells are not supported!");
    }

    LevelDataName = level.dataName;
    const int32_t columns = int32_t(level.maxCol) + 1;
    const int32_t rows = int32_t(level.maxRow) + 1;
    const uint32_t size = uint32_t(level.cells.size());
    TileMap.columns = int16_t(columns);
    TileMap.rows = int16_t(rows);
    TileMap.rowOffset[0] = 0;
    for (int r = 1; r < rows; ++r)
        TileMap.rowOffset[r] = uint16_t(TileMap.rowOffset[r - 1] + columns);

    TileMap.cells = static_cast<uint8_t*>(Allocate(size));
    if (!TileMap.cells) {
        // The allocator's own words for a map of no cells, then what is wrong with the level.
        SetTextMode();
        ConsoleWriteLine("Could not allocate " + std::to_string(size) + " bytes of memory to hold the map!");
        Refuse(name + ": the map has no cells (sizes " + std::to_string(level.maxCol) + " " +
               std::to_string(level.maxRow) + "; the smallest map, 0 0, has one cell)");
    }
    std::copy(level.cells.begin(), level.cells.end(), TileMap.cells);

    // Colours the palette file does not give (all of them when it is missing) are the
    // standard ones of the VGA, so that the level is still seen.
    LevelPalette = static_cast<uint8_t*>(Allocate(PaletteBytes));
    StandardVgaPalette(LevelPalette);
    LoadPalette(level.paletteName.c_str(), LevelPalette);

    // No file has an empty name: the tile sheet loader's message, and the level's fault.
    if (level.tileName.empty()) {
        ConsoleWriteLine("Cannot find file: ");
        Refuse(name + ": its second line, the name of the tile sheet, is empty");
    }
    uint8_t* store = MapTileSheet;
    LoadTileSheet(level.tileName.c_str(), store, MapSheetTiles);
}

void LoadLevelData() {
    LevelHasData = false;
    LevelPopulation = LevelData();
    if (LevelDataName.empty()) return;
    DosFile* file = DosOpen(LevelDataName.c_str());
    if (file == nullptr) {
        const int error = DosError();
        if (error == 2 || error == 3) return;   // no data file: the built-in population
        ConsoleWriteLine(LevelDataName + ": the level's data file cannot be read (DOS error " +
                         std::to_string(error) + ")");
        Halt(LevelDataExitCode);
    }
    // One byte more than the reader takes, so that a longer file is refused as such.
    std::vector<uint8_t> bytes;
    const bool read = DosReadAll(file, bytes, MaxDataFileBytes + 1);
    const int error = DosError();
    DosClose(file);
    if (!read) {
        ConsoleWriteLine(LevelDataName + ": the level's data file cannot be read (DOS error " +
                         std::to_string(error) + ")");
        Halt(LevelDataExitCode);
    }
    LevelData data;
    DataFault fault;
    if (!ReadLevelData(bytes, data, fault)) {
        ConsoleWriteLine(LevelDataName + ":" + std::to_string(fault.line) + ": " + fault.what);
        Halt(LevelDataExitCode);
    }
    LevelPopulation = std::move(data);
    LevelHasData = true;
}

void ReleaseMap() {
    Release(TileMap.cells, uint32_t(uint16_t(TileMap.columns)) * uint32_t(uint16_t(TileMap.rows)));
    TileMap.cells = nullptr;
}
