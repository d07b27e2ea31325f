// editor/objects.h -- the world's objects: the player's start, the ships and turrets, the
// power-ups and the goal that the level's data file (formats/leveldata.h) holds, and the
// objects mode that places, moves, turns and removes them.
//
// Objects mode (key P) works the map window with the objects instead of the tiles: the
// picker (Tiles, T) shows the objects to choose from, drawn with the game's sprites; in
// the map a left click places the chosen one on the cell under the pointer (the start
// moves there), a left drag on an object moves it from cell to cell, a right click
// removes it, R turns the ship or start under the pointer by a sixteenth of a turn (its
// heading + 16; Shift+R the other way), B gives the ship under the pointer the next
// behaviour (a turret is ringed in red, an orbiter in cyan: corners only when it circles
// the world's origin, a whole ring when it circles the first ship), and G sets or clears the goal (no computer ship left). Every
// change is one step of the history, undone and redone with the cells'. The objects are
// drawn over the map in both modes, turned to their headings; the start once placed, and
// in objects mode always: at the world's origin (the top-left corner of cell 0, 0), where
// the game starts, until one is placed. (A world without objects looks as it always did.)
//
// Objects are placed at the middle of a cell: cell (c, r) is world (-4096 c - 2048,
// 4096 r + 2048), as the game shows the level.
#pragma once
#include <cstdint>
#include <string>

#include "formats/leveldata.h"

extern LevelData WorldObjects;    // the world's objects
extern bool worldHasData;         // a save writes the data file: it was loaded, or objects were placed
extern bool objectsMode;          // the map window works the objects
extern int chosenObject;          // the object the next left click places (ObjectChoices row)

// The objects to choose from, in the picker's order.
enum class ObjectChoice : uint8_t { Start, Ship, Raider, Turret, PowerUp, AnyPowerUp };
struct ObjectChoiceRow {
    const char* name;
    ObjectChoice choice;
    int16_t kind;   // the power-up kind of a PowerUp
};
constexpr ObjectChoiceRow ObjectChoices[] = {
    {"Player's start", ObjectChoice::Start, 0}, {"Ship", ObjectChoice::Ship, 0},
    {"Raider", ObjectChoice::Raider, 0},         {"Turret", ObjectChoice::Turret, 0},
    {"Jump", ObjectChoice::PowerUp, 0},          {"Laser", ObjectChoice::PowerUp, 1},
    {"DoubleFire", ObjectChoice::PowerUp, 2},    {"SpreadFire", ObjectChoice::PowerUp, 3},
    {"RapidFire", ObjectChoice::PowerUp, 4},     {"AutoStop", ObjectChoice::PowerUp, 5},
    {"EngineBoost", ObjectChoice::PowerUp, 6},   {"Random power-up", ObjectChoice::AnyPowerUp, 0},
};
constexpr int ObjectChoiceCount = 12;
static_assert(sizeof ObjectChoices / sizeof ObjectChoices[0] == ObjectChoiceCount, "start, ships, turret, power-ups");

constexpr uint8_t TurnStep = 16;   // R turns by a sixteenth of a turn

// The world has objects (a start, a ship or a power-up placed, or a goal).
bool WorldHasObjects();

// A new world: no objects; then the data file named `name`, when it is there. "" when it
// was read or is not there, else the message (the objects are then left out).
std::string LoadWorldObjects(const std::string& name);

// The sprites the objects are drawn with: the game's ship and power-up sheets from the
// current directory (squares of colour stand in for them when they are missing).
void LoadObjectSprites();

// Draws the objects over the map window (map mode), or the objects to choose from (picker).
void DrawWorldObjects();
void DrawObjectPicker();

// The map window's action in objects mode (see above).
void ObjectsWindowAction();

// The keys: P (objects mode on or off), R and Shift+R (turn), B (the behaviour of the ship
// under the pointer: Idle, Turret, OrbitOrigin, OrbitFirstShip, Idle again), G (goal).
void ToggleObjectsMode();
void TurnObjectForward();
void TurnObjectBack();
void CycleBehaviour();
void ToggleGoal();

// The world cell an object's position lies in.
int32_t CellColumnOf(int32_t posX);
int32_t CellRowOf(int32_t posY);
// The objects of `data` that stay when the level shrinks from oldColumns x oldRows (its
// highest column and row) to columns x rows: those beyond the new size on a side that
// shrank go (a start there goes too: the game starts at the origin); the rest keep their
// order and the goal stays.
LevelData ObjectsWithinResize(const LevelData& data, int16_t oldColumns, int16_t oldRows, int16_t columns,
                              int16_t rows);

// The middle of a cell as world coordinates.
int32_t PosXOfColumn(int32_t column);
int32_t PosYOfRow(int32_t row);

// Saving the objects with the level `levelName`: whether the data file is written (the
// world has objects, or was loaded with a data file), under which name, and why not when
// it may not be. Where line 3 names the shared "VK_DATA.DAT", or the data file of another
// level there (its own name beside an existing ".LEV"), the level gets its own data file
// name instead ("VEKTRO05.DAT" for "VEKTRO05.LEV"). Refused: a name that is not a plain
// file name in the world's directory, the level itself, the world's palette or tile sheet,
// or a name ending in ".LEV", ".PAL", ".TIL" or ".INI".
struct DataSavePlan {
    bool write;            // a data file is written
    std::string name;      // under this name (line 3 of the level names it)
    std::string refusal;   // why it may not be, in words ("" when it may)
};
DataSavePlan PlanDataSave(const std::string& levelName);

// Writes the world's objects as the named data file, atomically; "" or the reason.
// Without throughLinks a name that is a link is refused, never written through.
std::string WriteWorldObjects(const std::string& name, bool throughLinks = true);
