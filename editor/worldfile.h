// editor/worldfile.h -- loading and saving a world: the level file chosen in the file
// dialog, and the palette file and tile sheet that the level names.
//
// A load reads all three files before it changes anything: when one of them cannot be
// opened or read whole, the level's size does not fit the 241 x 241 grid, a number in it is
// malformed, or the sheet has more than 255 tiles, a message box says so and the world,
// the palette, the tiles and the view stay exactly as they were.
//
// A load also refuses a file that is not a level (name lines that are not file names, no
// size as two whole numbers after them) and a file longer than the editor reads whole.
//
// A save writes the level in the writers' layout, then the palette (all 256 colours) and
// the tile sheet (tileCount tiles) under the names the level carries. Each file is
// written under a temporary name beside it and takes its own name only when written
// whole (a read-only file is not replaced at all), so a failure leaves the old file as it
// was; the message box says what failed, whichever step it was. The palette and the
// sheet are written only under plain names in the world's own directory, and never over
// the level being saved, another level (".LEV"), "VEKTRO.INI" or each other: such a name
// is left alone, with a message, and the level itself is still saved.
#pragma once
#include <string>
#include <string_view>

// The actions of "Load " and "Save ": the file dialog, then the load or the save. Save
// writes only a level: a name refused by SaveNameRefusal gets a box that says why, and
// nothing is written. A name typed in Save's dialog that names a file there already is
// replaced only when the user says so in a box.
void LoadWorld();
void SaveWorld();

// Why the world must not be saved under a name chosen in Save's dialog, as the box says
// it; "" when it may. Refused are the world's own palette, tile sheet and data file (in any
// letter case, or through a link) unless the name is the level the world came from, the
// game's key mapping file, and every name whose extension is not ".LEV" (a palette, a tile
// sheet, a sound).
std::string SaveNameRefusal(const std::string& name);

// Ctrl+S: saves the world under the name it was loaded or last saved as, without the
// dialog; a new world that has no name yet gets Save's dialog. Nothing before a load.
void SaveWorldAgain();

// The world as a level file in the writers' layout.
std::string WorldLevelText();

// Loads the named level and its two files; "" when loaded, else the message shown. A
// load starts a new history of changes (editor/history.h) with the world saved. The
// level's data file (its objects, editor/objects.h) is read too; when it cannot be, the
// world loads without them, changed, and worldLoadNote says why (else it is "").
std::string LoadWorldFrom(const std::string& levelName);
extern std::string worldLoadNote;

// A new, unnamed world of the given size (highest column and row, 0..240) with every cell
// empty, naming the bundled palette, tile sheet and data file as the level generator does,
// which are read as a load reads them; "" when made, else the message shown (and nothing
// changed). Grid cells beyond the new level stay as they were, as with a load. A new
// world starts a new history and has no unsaved changes until it is changed; Save asks
// for its name.
constexpr const char* NewWorldPalette = "VEKTRO.PAL";
constexpr const char* NewWorldTiles = "VK_BACK.TIL";
constexpr const char* NewWorldData = "VK_DATA.DAT";
std::string NewWorldOf(int16_t columns, int16_t rows);

// Saves the world under the named level; "" when all three files were written, else
// the message shown (every line of it). Does nothing before a world is loaded. When the
// level itself was written, the world is saved (worldChanged cleared), worldFileName
// takes the name and levelSaved (if given) is set.
std::string SaveWorldTo(const std::string& levelName, bool* levelSaved = nullptr);

// Writes the world's level file alone under the name (no palette, no tile sheet, and
// worldChanged stays): the recovery level. "" or the reason it failed. Without
// throughLinks a name that is a link is refused (access denied), never written through.
std::string WriteLevelFile(const std::string& levelName, bool throughLinks = true);

// A name made of one plain file name: no drive, no directory part, not "." or "..".
bool PlainFileName(std::string_view name);
