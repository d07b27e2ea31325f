// game/shell/level.cpp -- the level file: three name lines, W and H, then the cells as one
// stream of whole numbers; the game's TileMap, palette and map tile sheet.
#include "game/shell/level.h"

#include <string>

#include "game/shell/number.h"
#include "game/view/tilesheet.h"
#include "gfx/palette.h"
#include "gfx/screen.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/runtime.h"
#include "platform/video.h"

TileMapRecord TileMap;
uint8_t* LevelPalette;

namespace {

constexpr int CtrlZ = 26;
constexpr uint32_t MaxMapCells = 65535;   // every cell offset must fit in 16 bits

// Reading position in the level file, one byte of look-ahead.
struct LevelReader {
    DosFile* file;
    int pending;        // the next byte, or -1 at the end (a Ctrl-Z ends the file as read)
    bool badNumber;     // a token was not a whole number: every later number reads as 0
};

void Advance(LevelReader& reader) {
    if (reader.pending == -1)
        return;
    const int c = DosReadByte(reader.file);
    reader.pending = (c == CtrlZ) ? -1 : c;
}

// One name line, up to its line end (CR LF, CR or LF), at most 255 characters kept.
std::string ReadNameLine(LevelReader& reader) {
    std::string line;
    while (reader.pending != -1 && reader.pending != '\r' && reader.pending != '\n') {
        if (line.size() < 255)
            line.push_back(char(reader.pending));
        Advance(reader);
    }
    if (reader.pending == '\r')
        Advance(reader);
    if (reader.pending == '\n')
        Advance(reader);
    return line;
}

// The next whole number; 0 when it is missing or once a token was not a number.
int32_t ReadNumber(LevelReader& reader) {
    while (reader.pending != -1 && reader.pending <= ' ')
        Advance(reader);
    std::string token;
    while (reader.pending != -1 && reader.pending > ' ') {
        if (token.size() < 64)
            token.push_back(char(reader.pending));
        Advance(reader);
    }
    if (token.empty() || reader.badNumber)
        return 0;
    int32_t value = 0;
    if (!ParseWholeNumber(token, value)) {
        reader.badNumber = true;
        return 0;
    }
    return value;
}

[[noreturn]] void Refuse(const std::string& message) {
    ConsoleWriteLine(message);
    Halt(0);
}

}  // namespace

void LoadLevel(const std::string& name) {
    LevelReader reader{DosOpen(name.c_str()), 0, false};
    if (!reader.file)
        Refuse("Cannot find file: " + name);
    reader.pending = 0;
    Advance(reader);

    const std::string paletteName = ReadNameLine(reader);
    const std::string sheetName = ReadNameLine(reader);
    ReadNameLine(reader);   // the data file is named but never opened

    // W and H, and so the column and row counts, are 16-bit; the cell count is worked out
    // wide so that it cannot wrap.
    const int16_t w = int16_t(ReadNumber(reader));
    const int16_t h = int16_t(ReadNumber(reader));
    const int32_t columns = int16_t(w + 1);
    const int32_t rows = int16_t(h + 1);
    if (rows > MaxMapRows) {
        DosClose(reader.file);
        Refuse("Map heights greater than 1024 tall are not supported!");
    }
    if (columns < 0 || rows < 0) {
        DosClose(reader.file);
        Refuse("Map sizes below zero are not supported!");
    }
    const uint32_t size = uint32_t(columns) * uint32_t(rows);
    if (size > MaxMapCells) {
        DosClose(reader.file);
        Refuse("Maps larger than 65535 cells are not supported!");
    }
    TileMap.columns = int16_t(columns);
    TileMap.rows = int16_t(rows);
    TileMap.rowOffset[0] = 0;
    for (int r = 1; r < rows; ++r)
        TileMap.rowOffset[r] = uint16_t(TileMap.rowOffset[r - 1] + columns);

    TileMap.cells = static_cast<uint8_t*>(Allocate(size));
    if (!TileMap.cells) {
        DosClose(reader.file);
        SetTextMode();
        Refuse("Could not allocate " + std::to_string(size) + " bytes of memory to hold the map!");
    }
    for (uint32_t i = 0; i < size; ++i)
        TileMap.cells[i] = uint8_t(ReadNumber(reader));
    DosClose(reader.file);

    // Colours the palette file does not give (all of them when it is missing) are the
    // standard ones of the VGA, so that the level is still seen.
    LevelPalette = static_cast<uint8_t*>(Allocate(PaletteBytes));
    StandardVgaPalette(LevelPalette);
    LoadPalette(paletteName.c_str(), LevelPalette);

    uint8_t* store = MapTileSheet;
    LoadTileSheet(sheetName.c_str(), store, MapSheetTiles);
}

void ReleaseMap() {
    Release(TileMap.cells, uint32_t(uint16_t(TileMap.columns)) * uint32_t(uint16_t(TileMap.rows)));
    TileMap.cells = nullptr;
}
