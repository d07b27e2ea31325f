// formats/leveldata.h -- a level's data file: where the player starts and which ships and
// power-ups the level holds, written by the editor and read by the game and the editor.
//
// The level file's third line names it. A level whose data file does not exist is
// populated with the game's built-in set of objects; one whose data file exists gets
// exactly what the file says instead. The file is text, one object a line:
//
//     # Arena of the gates            (a comment: "#" to the end of the line)
//     start 12.5 20.5 192             player's start: x y heading
//     ship 12.5 14.5 64 Idle 1        ship: x y heading behaviour sprite [throw n]
//     ship 8.5 3.5 0 Turret 0 throw 2
//     powerup 10.5 10.5 SpreadFire    power-up: x y kind, or "random"
//     powerup 11.5 10.5 random
//     goal ships                      the level ends when no computer ship is left
//     music THEME2.MUS                the song the level plays as its theme
//
// - Positions are in level cells from the map's top-left corner: x the column, y the row,
//   each a number with an optional fraction of up to six digits ("12.5" is the middle of
//   column 12), from -32767 to 32767. One cell is 4096 world units; x runs against world x
//   (the game shows the map mirrored), so x = c is world posX = -4096 c and y = r is world
//   posY = 4096 r. Fractions are rounded to the nearest 1/4096 of a cell.
// - Headings are 0..255, 256 a turn, as the game counts them: 0 along world +x (towards
//   column 0 on the map), 64 down the map, 128 towards higher columns, 192 up the map.
// - Behaviours by name: Idle, Turret, OrbitOrigin, OrbitFirstShip. Sprites are tiles of the
//   ship sheet (0 the player's kind, 1 the raider).
// - "throw n" (0..160) is how many random power-ups land on the ship when the level
//   starts; without it, five, as on the built-in levels.
// - Power-up kinds by name: Jump, Laser, DoubleFire, SpreadFire, RapidFire, AutoStop,
//   EngineBoost, or random (a kind drawn when the level starts, in file order).
// - Words are taken in any letter case; blanks and tabs separate them; lines end with
//   CR LF, LF or CR; a Ctrl-Z ends the file as read.
// - "music NAME" names a music file in the game's directory (a DOS name: one to eight
//   letters, digits, "_" or "-", then ".MUS"; kept in capitals) that plays as the level's
//   theme; without it the theme goes by the level's number.
// - At most one start line, one goal line and one music line. Without a start line the player starts at
//   0 0 with heading 192; "goal ships" needs at least one ship.
// - Ships, power-ups and thrown power-ups together are at most MaxDataObjects, so that
//   shots, exhaust and debris still find free slots in the object table.
//
// Anything else is refused with the line it is on and what is wrong with it; a file that
// is refused gives no objects at all.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int32_t DataCellUnits = 4096;        // world units per cell
constexpr int32_t MaxDataCell = 32767;         // |x| and |y| at most this many cells
constexpr int MaxDataObjects = 160;            // ships + power-ups + thrown power-ups
constexpr uint8_t DefaultThrown = 5;           // random power-ups thrown onto a ship
constexpr uint8_t DataShipSprites = 2;         // ship sheet tiles a ship may show
constexpr int16_t RandomPowerUp = -1;          // kind of a "random" power-up
constexpr uint8_t DefaultStartHeading = 192;
constexpr uint32_t MaxDataFileBytes = 64u << 10;   // a longer data file is refused

// Behaviour values a data file may give a ship.
constexpr int8_t DataIdle = 0, DataTurret = 1, DataOrbitOrigin = 2, DataOrbitFirstShip = 3;

struct DataShip {
    int32_t posX, posY;   // world units
    uint8_t heading;
    int8_t behaviour;     // DataIdle .. DataOrbitFirstShip
    uint8_t sprite;       // ship sheet tile, below DataShipSprites
    uint8_t thrown;       // random power-ups thrown onto it at the start

    bool operator==(const DataShip&) const = default;
};

struct DataPowerUp {
    int32_t posX, posY;   // world units
    int16_t kind;         // 0..6, or RandomPowerUp

    bool operator==(const DataPowerUp&) const = default;
};

struct LevelData {
    bool hasStart = false;              // a start line was given
    int32_t startX = 0, startY = 0;     // world units
    uint8_t startHeading = DefaultStartHeading;
    std::vector<DataShip> ships;        // in file order: slots 1, 2, ...
    std::vector<DataPowerUp> powerUps;  // in file order, after the ships
    bool goalShips = false;             // "goal ships"
    std::string music;                  // "music NAME": the theme's file, "" for the rule by number

    bool operator==(const LevelData&) const = default;
};

// What is wrong with a data file: the line (1 for the first) and the fault in words.
struct DataFault {
    int line = 0;
    std::string what;
};

// Reads a data file's bytes. true and the data, or false and the first fault found (data
// is then empty: a refused file gives no objects).
bool ReadLevelData(std::span<const uint8_t> bytes, LevelData& data, DataFault& fault);

// The file in the writers' layout: a comment line, the start (when given), the ships, the
// power-ups and the goal, every line ending with CR LF. Reading it gives the same data.
std::string LevelDataTextOf(const LevelData& data);

// The objects the data gives: ships, power-ups and thrown power-ups.
int DataObjectCount(const LevelData& data);

// The names of the behaviours and kinds as the file writes them; "" for a value without one.
const char* DataBehaviourName(int8_t behaviour);
const char* DataPowerUpName(int16_t kind);

// A position as the file writes it: cells with up to four decimals, no trailing zeros.
std::string DataCellText(int32_t units);

// The data file name a level of that name gets of its own: the level's name with ".DAT"
// for its extension ("VEKTRO05.LEV" gives "VEKTRO05.DAT").
std::string OwnDataFileName(const std::string& levelName);

// The data file name the generator writes and every level shared so far.
constexpr const char* SharedDataFileName = "VK_DATA.DAT";
