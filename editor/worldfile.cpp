// editor/worldfile.cpp -- world load and save.
//
// Sections: [Messages] [Loading] [Saving] [Actions]
#include "editor/worldfile.h"

#include <cassert>
#include <cstring>
#include <iterator>
#include <vector>

#include "editor/filedialog.h"
#include "editor/history.h"
#include "editor/messagebox.h"
#include "editor/objects.h"
#include "editor/unsaved.h"
#include "editor/world.h"
#include "formats/levelfile.h"
#include "formats/tilesheet.h"
#include "gfx/mouse.h"
#include "gfx/palette.h"
#include "platform/pc/dosfile.h"

//-----------------------------------------------------------------------------
// [Messages]
//-----------------------------------------------------------------------------
namespace {

// The grid's limits: 241 columns and 241 rows.
constexpr LevelLimits EditorLimits = {GridSide, GridSide, uint32_t(GridSide) * GridSide};

// A level file is read whole up to this size and refused beyond it; no level the grid
// holds needs more than a few hundred kilobytes in the writers' layout.
constexpr uint32_t MaxLevelFileBytes = 16u << 20;

// File names in messages are cut to this many characters.
constexpr size_t ShownNameChars = 40;

struct DosErrorText {
    int number;
    const char* text;
};
constexpr DosErrorText DosErrorTexts[] = {
    {2, "file not found"},       {3, "path not found"},   {4, "too many open files"},
    {5, "access denied"},        {29, "write fault"},     {100, "read error"},
    {101, "disk full"},          {103, "file not open"},
};
static_assert(std::size(DosErrorTexts) == 8, "one row per DOS error the file calls report");

// Why the last file call failed, in words.
std::string DosReason() {
    const int number = DosError();
    for (const DosErrorText& e : DosErrorTexts) {
        if (e.number == number) return e.text;
    }
    return "DOS error " + std::to_string(number);
}

// A file name as a message shows it: quoted, cut when very long.
std::string Shown(std::string_view name) {
    if (name.size() > ShownNameChars) return "\"" + std::string(name.substr(0, ShownNameChars - 3)) + "...\"";
    // Built piece by piece: GCC 12 warns falsely about "\"" + text + "\"" (-Wrestrict).
    std::string shown = "\"";
    shown += name;
    shown += '"';
    return shown;
}

}  // namespace

//-----------------------------------------------------------------------------
// [Loading]
//-----------------------------------------------------------------------------
std::string worldLoadNote;

namespace {

constexpr const char* NothingChanged = "\nNothing was changed.";

// What a load reads before anything of the world is changed.
struct LoadedWorld {
    LevelText level;
    uint8_t palette[PaletteBytes];
    std::vector<uint8_t> tiles;   // tileCount whole tiles
    uint8_t tileCount;
};

// A name line as a file name can be: no control characters (a tab aside), and for the
// palette and the tile sheet, which are opened, not empty.
bool NameLineFits(const std::string& line, bool mayBeEmpty) {
    if (line.empty()) return mayBeEmpty;
    for (const char c : line) {
        const uint8_t code = uint8_t(c);
        if ((code < 32 && code != '\t') || code == 127) return false;
    }
    return true;
}

// The level file's text; "" or the message.
std::string ReadLevel(const std::string& name, LevelText& level) {
    DosFile* file = DosOpen(name.c_str());
    if (file == nullptr) return "The world " + Shown(name) + " cannot be opened (" + DosReason() + ").";
    // Read whole or not at all: a level cut short would load its last cells as 0.
    const int64_t fileSize = DosFileSize(file);
    std::vector<uint8_t> bytes;
    const bool read = fileSize >= 0 && fileSize <= int64_t(MaxLevelFileBytes) &&
                      DosReadAll(file, bytes, MaxLevelFileBytes + 1);   // one byte more: a file that grew shows
    const std::string reason = read ? "" : DosReason();
    DosClose(file);
    if (fileSize > int64_t(MaxLevelFileBytes) || bytes.size() > MaxLevelFileBytes)
        return "The world " + Shown(name) + " is longer than " + std::to_string(MaxLevelFileBytes >> 20) +
               " MiB; the editor reads level files up to that size.";
    if (!read) return "The world " + Shown(name) + " cannot be read (" + reason + ").";

    const LevelProblem problem = ReadLevelText(bytes, EditorLimits, level);
    if (!NameLineFits(level.paletteName, false) || !NameLineFits(level.tileName, false) ||
        !NameLineFits(level.dataName, true))
        return "The file " + Shown(name) + " is not a level: its first three lines are not file names.";
    if (!level.sizeGiven)
        return "The file " + Shown(name) + " is not a level: its size is not given as two whole numbers "
               "after the three file names.";
    const std::string size = std::to_string(level.maxCol) + " " + std::to_string(level.maxRow);
    switch (problem) {
    case LevelProblem::None:
        break;
    case LevelProblem::TooTall:
        return "The world " + Shown(name) + " has " + std::to_string(level.maxRow + 1) +
               " rows (size " + size + "); the editor holds at most 241.";
    case LevelProblem::BelowZero:
        return "The world " + Shown(name) + " has a size below zero (" + size + ").";
    case LevelProblem::TooManyCells:
    case LevelProblem::TooWide:
        return "The world " + Shown(name) + " has " + std::to_string(level.maxCol + 1) +
               " columns (size " + size + "); the editor holds at most 241.";
    }
    if (level.badNumber) return "The world " + Shown(name) + " holds something that is not a whole number.";
    return "";
}

// The palette file over a copy of the current palette (colours it does not give stay).
std::string ReadPalette(const std::string& name, uint8_t* palette) {
    if (!ReadPaletteFile(name.c_str(), palette))
        return "The palette " + Shown(name) + " cannot be read (" + DosReason() + ").";
    return "";
}

std::string ReadTiles(const std::string& name, LoadedWorld& world) {
    DosFile* file = DosOpen(name.c_str());
    if (file == nullptr) return "The tile sheet " + Shown(name) + " cannot be opened (" + DosReason() + ").";
    const uint64_t tiles = TileCountOfSize(DosFileSize(file));
    if (tiles > uint64_t(EditorSheetTiles)) {
        DosClose(file);
        return "The tile sheet " + Shown(name) + " has " + std::to_string(tiles) +
               " tiles; the editor holds at most 255.";
    }
    std::vector<uint8_t> bytes;
    const bool read = DosReadAll(file, bytes, uint32_t(tiles) * TileBytes);
    const std::string reason = read ? "" : DosReason();
    DosClose(file);
    if (!read || bytes.size() < tiles * TileBytes)
        return "The tile sheet " + Shown(name) + " cannot be read (" + (read ? "read error" : reason) + ").";
    world.tileCount = uint8_t(tiles);
    world.tiles.resize(size_t(tiles) * TileBytes);
    ReadTileRecords(bytes, uint32_t(tiles), world.tiles.data());
    return "";
}

}  // namespace

std::string LoadWorldFrom(const std::string& levelName) {
    LoadedWorld loaded;
    std::string problem = ReadLevel(levelName, loaded.level);
    std::memcpy(loaded.palette, paletteBuffer, PaletteBytes);
    if (problem.empty()) problem = ReadPalette(loaded.level.paletteName, loaded.palette);
    if (problem.empty()) problem = ReadTiles(loaded.level.tileName, loaded);
    if (!problem.empty()) return problem + NothingChanged;

    // Everything was read: the world takes it.
    const LevelText& level = loaded.level;
    viewX = 0;
    viewY = 0;
    worldLoaded = true;
    paletteFileName = level.paletteName;
    tileFileName = level.tileName;
    dataFileName = level.dataName;
    maxCol = level.maxCol;
    maxRow = level.maxRow;
    const int columns = maxCol + 1;
    for (int r = 0; r <= maxRow; ++r) {
        for (int c = 0; c <= maxCol; ++c) WorldGrid[r * GridSide + c] = level.cells[size_t(r * columns + c)];
    }
    std::memcpy(paletteBuffer, loaded.palette, PaletteBytes);
    SetPalette(0, 256, paletteBuffer);
    tileCount = loaded.tileCount;
    if (!loaded.tiles.empty()) std::memcpy(tileSheetBuffer, loaded.tiles.data(), loaded.tiles.size());
    worldFileName = levelName;
    // The objects of the level's data file: when it cannot be read, the level loads without
    // them, and is changed from its files (a save writes the data file anew).
    LoadObjectSprites();
    worldLoadNote = LoadWorldObjects(dataFileName);
    ClearHistory();
    if (!worldLoadNote.empty()) {
        worldHasData = true;
        MarkWorldUnsaved();
        worldLoadNote += "\nThe world was loaded without its objects.";
    }
    return "";
}

std::string NewWorldOf(int16_t columns, int16_t rows) {
    assert(columns >= 0 && columns < GridSide && rows >= 0 && rows < GridSide && "a new world fits the grid");
    LoadedWorld loaded;
    std::memcpy(loaded.palette, paletteBuffer, PaletteBytes);
    std::string problem = ReadPalette(NewWorldPalette, loaded.palette);
    if (problem.empty()) problem = ReadTiles(NewWorldTiles, loaded);
    if (!problem.empty()) return "A new world cannot be made: " + problem + NothingChanged;

    viewX = 0;
    viewY = 0;
    worldLoaded = true;
    paletteFileName = NewWorldPalette;
    tileFileName = NewWorldTiles;
    dataFileName = NewWorldData;
    maxCol = columns;
    maxRow = rows;
    for (int r = 0; r <= maxRow; ++r)
        for (int c = 0; c <= maxCol; ++c) WorldGrid[r * GridSide + c] = EmptyCellValue;
    std::memcpy(paletteBuffer, loaded.palette, PaletteBytes);
    SetPalette(0, 256, paletteBuffer);
    tileCount = loaded.tileCount;
    if (!loaded.tiles.empty()) std::memcpy(tileSheetBuffer, loaded.tiles.data(), loaded.tiles.size());
    worldFileName.clear();
    // No objects: a new world has no data file of its own yet (a save writes none until
    // objects are placed).
    LoadObjectSprites();
    WorldObjects = LevelData();
    worldHasData = false;
    worldLoadNote.clear();
    ClearHistory();
    return "";
}

//-----------------------------------------------------------------------------
// [Saving]
//-----------------------------------------------------------------------------
bool PlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find_first_of("/\\:") == std::string_view::npos;
}

namespace {

// Writes bytes as the named file through a temporary beside it; "" or the reason.
// Without throughLinks a link at the name is refused instead of written through.
std::string WriteWhole(const std::string& name, const void* data, size_t size, bool throughLinks = true) {
    DosFile* file = throughLinks ? DosCreate(name.c_str()) : DosCreateNoLink(name.c_str());
    if (file == nullptr) return DosReason();
    if (!DosWrite(file, data, uint32_t(size))) {
        const std::string reason = DosReason();
        DosAbandon(file);
        return reason;
    }
    if (!DosClose(file)) return DosReason();
    return "";
}

}  // namespace

std::string WorldLevelText() {
    LevelText level;
    level.paletteName = paletteFileName;
    level.tileName = tileFileName;
    level.dataName = dataFileName;
    level.maxCol = maxCol;
    level.maxRow = maxRow;
    for (int r = 0; r <= maxRow; ++r) {
        for (int c = 0; c <= maxCol; ++c) level.cells.push_back(WorldGrid[r * GridSide + c]);
    }
    return LevelTextOf(level);
}

namespace {

// The extension of a plain name, upper-cased ("" without one).
std::string UpperExtension(std::string_view name) {
    const size_t dot = name.rfind('.');
    std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return ext;
}

// Why the palette or the tile sheet must not be written under the name the level gives
// it, in words ("" when it may be): a name outside the world's directory, the level being
// saved, any other level, the game's key mapping, or the same file as the other one.
std::string CompanionRefusal(const std::string& name, const std::string& levelName, const std::string& otherName,
                             const char* otherWhat) {
    if (!PlainFileName(name)) return "is not a plain file name in the world's directory";
    if (DosSameFile(name.c_str(), levelName.c_str()))
        return "is the world being saved";
    if (UpperExtension(name) == "LEV") return "is a level file";
    if (DosSameFile(name.c_str(), "VEKTRO.INI"))
        return "is the game's key mapping file";
    if (DosSameFile(name.c_str(), otherName.c_str()))
        return std::string("is also the world's ") + otherWhat;
    return "";
}

// Why the palette or the tile sheet was not written under the level's name for it: the
// refusal, or the reason its write failed; "" when it was written.
std::string CompanionProblem(const char* what, const std::string& name, const std::string& refusal,
                             const std::string& reason) {
    if (!refusal.empty())
        return std::string("The ") + what + " " + Shown(name) + " " + refusal + ", so it was not written.";
    if (!reason.empty())
        return std::string("The ") + what + " " + Shown(name) + " could not be written (" + reason +
               "); its old file is unchanged.";
    return "";
}

}  // namespace

std::string SaveNameRefusal(const std::string& name) {
    struct Companion {
        const std::string& fileName;
        const char* why;
    };
    const Companion companions[] = {
        {paletteFileName, "is the world's palette"},
        {tileFileName, "is the world's tile sheet"},
        {dataFileName, "is the world's data file"},
    };
    // The world's own level may be saved over even where a name line gives it too: the
    // level text replaces nothing but the level.
    const bool ownLevel = DosSameFile(name.c_str(), worldFileName.c_str());
    const char* why = nullptr;
    for (const Companion& c : companions)
        if (why == nullptr && !ownLevel && !c.fileName.empty() && DosSameFile(name.c_str(), c.fileName.c_str()))
            why = c.why;
    if (why == nullptr && DosSameFile(name.c_str(), "VEKTRO.INI")) why = "is the game's key mapping file";
    if (why == nullptr && UpperExtension(name) != "LEV") why = "does not end in \".LEV\" as a level's name does";
    if (why == nullptr) return "";
    return "The name " + Shown(name) + " " + why + ", so the world was not saved.";
}

std::string WriteLevelFile(const std::string& levelName, bool throughLinks) {
    const std::string text = WorldLevelText();
    return WriteWhole(levelName, text.data(), text.size(), throughLinks);
}

std::string SaveWorldTo(const std::string& levelName, bool* levelSaved) {
    if (levelSaved != nullptr) *levelSaved = false;
    if (!worldLoaded) return "";
    // Checked before the level is written: the level may be the very file a name gives.
    const std::string paletteRefusal = CompanionRefusal(paletteFileName, levelName, tileFileName, "tile sheet");
    const std::string sheetRefusal = CompanionRefusal(tileFileName, levelName, paletteFileName, "palette");
    // The data file: line 3 takes its name before the level is written.
    const DataSavePlan data = PlanDataSave(levelName);
    const std::string oldDataName = dataFileName;
    if (data.write && data.refusal.empty()) dataFileName = data.name;
    const std::string reason = WriteLevelFile(levelName);
    if (!reason.empty()) {
        dataFileName = oldDataName;
        return "The world " + Shown(levelName) + " could not be saved (" + reason + "). No file was changed.";
    }
    if (levelSaved != nullptr) *levelSaved = true;
    worldFileName = levelName;
    MarkWorldSaved();
    UpdateWindowTitle();

    // The palette and the tile sheet are written only where nothing else is written over.
    std::string paletteReason, sheetReason;
    if (paletteRefusal.empty() && !SavePalette(paletteFileName.c_str(), paletteBuffer, 256))
        paletteReason = DosReason();
    if (sheetRefusal.empty()) {
        const std::span<const uint8_t> records = TileRecordsOf(tileSheetBuffer, tileCount);
        sheetReason = WriteWhole(tileFileName, records.data(), records.size());
    }
    std::string dataReason;
    if (data.write && data.refusal.empty()) dataReason = WriteWorldObjects(data.name);
    std::string message;
    const std::string problems[] = {
        CompanionProblem("palette", paletteFileName, paletteRefusal, paletteReason),
        CompanionProblem("tile sheet", tileFileName, sheetRefusal, sheetReason),
        data.write ? CompanionProblem("data file", data.name, data.refusal, dataReason) : std::string(),
    };
    for (const std::string& problem : problems) {
        if (problem.empty()) continue;
        if (!message.empty()) message += "\n";
        message += problem;
    }
    if (!message.empty()) message += "\nThe world itself was saved.";
    return message;
}

//-----------------------------------------------------------------------------
// [Actions]
//-----------------------------------------------------------------------------
void LoadWorld() {
    const std::string name = FileDialog("Load World", "*.LEV");
    if (name.empty()) return;
    if (!MayPutWorldAway()) return;   // unsaved changes: Save, Discard or Cancel first
    worldLoadNote.clear();
    const std::string problem = LoadWorldFrom(name);
    if (!problem.empty()) {
        MessageBox(problem);
        return;
    }
    MouseHide();
    RedrawWorldView();
    MouseShow();
    if (!worldLoadNote.empty()) MessageBox(worldLoadNote);
}

namespace {
// A file of that name can be opened.
bool FileThere(const std::string& name) {
    DosFile* file = DosOpen(name.c_str());
    if (file == nullptr) return false;
    DosClose(file);
    return true;
}

void SaveAndSay(const std::string& name) {
    const std::string problem = SaveWorldTo(name);
    if (!problem.empty()) MessageBox(problem);
}
}  // namespace

namespace {
// Whether saving the world as `name` writes over another file that is there already: a
// typed name of a file there, or a file picked from the list that is not the world's own.
bool SavingOverAnother(const std::string& name) {
    if (!FileThere(name)) return false;
    if (dialogNameTyped) return true;
    return worldFileName.empty() || !DosSameFile(name.c_str(), worldFileName.c_str());
}

// Asks before another file is written over; true when the save goes ahead.
bool MayReplace(const std::string& name) {
    if (!SavingOverAnother(name)) return true;
    const std::string_view choices[] = {" Replace ", " Cancel "};
    return MessageBoxChoice("The world " + Shown(name) + " exists already. Replace it?", choices) == 0;
}
}  // namespace

void SaveWorld() {
    if (!worldLoaded) return;
    ChooseInFileDialog(worldFileName);   // offered first: the world's own file
    const std::string name = FileDialog("Save World", "*.LEV");
    if (name.empty()) return;
    const std::string refusal = SaveNameRefusal(name);
    if (!refusal.empty()) {
        MessageBox(refusal);
        return;
    }
    if (!MayReplace(name)) return;
    SaveAndSay(name);
}

void SaveWorldAgain() {
    if (!worldLoaded) return;
    if (worldFileName.empty()) {   // a new world has no name yet: the dialog asks for one
        SaveWorld();
        return;
    }
    SaveAndSay(worldFileName);
}
