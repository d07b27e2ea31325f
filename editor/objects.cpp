// editor/objects.cpp -- the world's objects, their picture over the map and objects mode.
//
// Sections: [State] [Files] [Drawing] [Editing] [Keys]
#include "editor/objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "editor/history.h"
#include "editor/messagebox.h"
#include "editor/world.h"
#include "editor/worldfile.h"
#include "formats/tilesheet.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/dosfile.h"
#include "platform/pc/machine.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
LevelData WorldObjects;
// Set by a data file read without fault and by each recorded change; only LoadWorldObjects clears
// it. A world whose last object is removed therefore still saves its data file.
bool worldHasData;
bool objectsMode;
int chosenObject;

namespace {
// ShipBitmap indexes by a ship's sprite number without a range check, so that number must be below
// this.
constexpr int ShipSprites = DataShipSprites;
constexpr int PowerUpSprites = 7;
uint8_t shipSprites[ShipSprites][TileBytes];      // the game's ship sheet, its first tiles
uint8_t powerUpSprites[PowerUpSprites][TileBytes];  // the game's power-ups sheet
bool shipSpritesRead, powerUpSpritesRead;

constexpr uint8_t Black = 0;
constexpr uint8_t Red = 4;
constexpr uint8_t Cyan = 11;
constexpr uint8_t Yellow = 14;
constexpr uint8_t White = 15;
constexpr uint8_t StandInColour = 12;

// The last pixel inside the map window, not its width: the clipping tests compare with > and the
// clamps include it.
constexpr int16_t WindowRight = WindowColumns * CellPixels - 1;
constexpr int16_t WindowBottom = WindowRows * CellPixels - 1;
}  // namespace

// World x falls as columns rise, hence the sign change, done in 64 bits because the lowest int32_t
// has no positive counterpart. The division rounds down, not towards zero, so positions left of
// the map get negative columns: posX -4096 is column 1, -4095 is column 0, and 1 is column -1.
int32_t CellColumnOf(int32_t posX) {
    const int64_t x = -int64_t(posX);
    return int32_t(x >= 0 ? x / DataCellUnits : -((-x + DataCellUnits - 1) / DataCellUnits));
}
// The same rounding down without the sign change, since world y grows with the rows: posY -1 lies
// in row -1, not row 0.
int32_t CellRowOf(int32_t posY) {
    const int64_t y = posY;
    return int32_t(y >= 0 ? y / DataCellUnits : -((-y + DataCellUnits - 1) / DataCellUnits));
}
LevelData ObjectsWithinResize(const LevelData& data, int16_t oldColumns, int16_t oldRows, int16_t columns,
                              int16_t rows) {
    // The sizes are the highest column and row, so the comparison is strict: shrinking from 20 to
    // 10 drops column 11 and keeps column 10. A side that did not shrink drops nothing, even an
    // object already beyond it.
    const auto gone = [=](int32_t x, int32_t y) {
        return (columns < oldColumns && CellColumnOf(x) > columns) || (rows < oldRows && CellRowOf(y) > rows);
    };
    LevelData kept = data;
    if (kept.hasStart && gone(kept.startX, kept.startY)) {
        // The position goes back to the origin as well as the flag, because objects mode draws an
        // unplaced start from these same fields.
        kept.hasStart = false;
        kept.startX = kept.startY = 0;
        kept.startHeading = DefaultStartHeading;
    }
    // Erasing keeps the order of the remaining ships, which matters because one behaviour circles
    // the first ship in the list.
    std::erase_if(kept.ships, [&](const DataShip& ship) { return gone(ship.posX, ship.posY); });
    std::erase_if(kept.powerUps, [&](const DataPowerUp& p) { return gone(p.posX, p.posY); });
    return kept;
}

// The inverse of CellColumnOf for a cell's middle: column 3 gives -(12288 + 2048) = -14336, and
// CellColumnOf takes that back to 3.
int32_t PosXOfColumn(int32_t column) {
    return -(column * DataCellUnits + DataCellUnits / 2);
}
int32_t PosYOfRow(int32_t row) {
    return row * DataCellUnits + DataCellUnits / 2;
}

bool WorldHasObjects() {
    return WorldObjects.hasStart || !WorldObjects.ships.empty() || !WorldObjects.powerUps.empty() ||
           WorldObjects.goalShips;
}

//-----------------------------------------------------------------------------
// [Files]
//-----------------------------------------------------------------------------
namespace {
// The tile count comes from the array passed in, so the size read and the size checked cannot
// drift from the buffer. The tiles are filled only when the whole amount was read; a shorter sheet
// counts as missing.
template <size_t N>
bool ReadSprites(const char* name, uint8_t (&tiles)[N][TileBytes]) {
    DosFile* file = DosOpen(name);
    if (file == nullptr) return false;
    std::vector<uint8_t> bytes;
    const bool read = DosReadAll(file, bytes, uint32_t(N * TileBytes));
    // Closed before the result is looked at, so a failed read does not leave the file open.
    DosClose(file);
    if (!read || bytes.size() < N * TileBytes) return false;
    ReadTileRecords(bytes, uint32_t(N), &tiles[0][0]);
    return true;
}
}  // namespace

void LoadObjectSprites() {
    shipSpritesRead = ReadSprites("VK_SHIP.TIL", shipSprites);
    powerUpSpritesRead = ReadSprites("VK_PUps.TIL", powerUpSprites);
}

// The old objects go first, so each early return leaves an empty world with worldHasData false.
// The file is parsed into a local LevelData and moved over only when it is sound, so a fault
// halfway through leaves no partial objects.
std::string LoadWorldObjects(const std::string& name) {
    WorldObjects = LevelData();
    worldHasData = false;
    if (name.empty()) return "";
    DosFile* file = DosOpen(name.c_str());
    if (file == nullptr) {
        // Fetched once, before anything else can replace it. DOS errors 2 and 3 are file not found
        // and path not found, the two that count as having no data file.
        const int error = DosError();
        if (error == 2 || error == 3) return "";   // no data file: no objects
        return "The data file \"" + name + "\" cannot be opened (DOS error " + std::to_string(error) + ").";
    }
    std::vector<uint8_t> bytes;
    // One byte above the limit, so that a file that is too long can be told from one that just
    // fills it.
    const bool read = DosReadAll(file, bytes, MaxDataFileBytes + 1);
    DosClose(file);
    if (!read) return "The data file \"" + name + "\" cannot be read.";
    LevelData data;
    DataFault fault;
    if (!ReadLevelData(bytes, data, fault))
        return "The data file \"" + name + "\", line " + std::to_string(fault.line) + ": " + fault.what + ".";
    WorldObjects = std::move(data);
    worldHasData = true;
    return "";
}

//-----------------------------------------------------------------------------
// [Drawing]
//-----------------------------------------------------------------------------
namespace {

// A 16 x 16 sprite centred on (cx, cy), turned by `turn` (256 a turn, clockwise on the
// screen) and clipped to the map window; colour 0 is transparent. No bitmap: a square of
// the stand-in colour.
void DrawTurnedSprite(int cx, int cy, const uint8_t* bitmap, int turn) {
    // 256 steps make a full circle, so a turn of 64 is a quarter turn.
    const double angle = turn * (2.0 * M_PI / 256.0);
    const double c = std::cos(angle), s = std::sin(angle);
    // The sprite covers cx - 8 to cx + 7. The loop runs over screen pixels and looks each one up
    // in the bitmap; going from bitmap to screen would leave holes in a turned sprite.
    for (int r = -8; r < 8; ++r) {
        for (int k = -8; k < 8; ++k) {
            const int x = cx + k, y = cy + r;
            if (x < 0 || y < 0 || x > WindowRight || y > WindowBottom) continue;
            uint8_t colour;
            if (bitmap == nullptr) {
                if (k < -5 || k > 4 || r < -5 || r > 4) continue;
                colour = StandInColour;
            } else {
                // The screen pixel's centre turned back onto the bitmap.
                const double px = k + 0.5, py = r + 0.5;
                // Adding 8 moves from the sprite's middle to bitmap coordinates. At turn 64 (c =
                // 0, s = 1) the rightmost pixel k = 7, r = 0 has px 7.5 and py 0.5, giving u = 8
                // and v = 0: the bitmap's top edge shows on the right, a clockwise quarter.
                const int u = int(std::floor(px * c + py * s + 8.0));
                const int v = int(std::floor(-px * s + py * c + 8.0));
                // At slanted angles the corners of the 16 x 16 area turn back to places outside
                // the bitmap; they stay as the map has them.
                if (u < 0 || u > 15 || v < 0 || v > 15) continue;
                colour = bitmap[v * 16 + u];
                if (colour == 0) continue;
            }
            PutPixel(int16_t(x), int16_t(y), colour);
        }
    }
}

// A square outline around (cx, cy), clipped to the window: the turret's ring, the start's frame.
void DrawMark(int cx, int cy, int half, uint8_t colour, bool corners) {
    // Each d gives one pixel on each of the four sides, so the square is 2 * half + 1 pixels wide.
    // With corners set only the four pixels at either end of a side are drawn: for half = 9, d
    // from -9 to -6 and from 6 to 9.
    for (int d = -half; d <= half; ++d) {
        const bool draw = !corners || d <= -half + 3 || d >= half - 3;
        if (!draw) continue;
        const int points[4][2] = {{cx + d, cy - half}, {cx + d, cy + half}, {cx - half, cy + d}, {cx + half, cy + d}};
        for (const auto& p : points)
            if (p[0] >= 0 && p[1] >= 0 && p[0] <= WindowRight && p[1] <= WindowBottom)
                PutPixel(int16_t(p[0]), int16_t(p[1]), colour);
    }
}

// The sprites' turn on the editor's screen for a heading: heading 192 points up the map.
int TurnOf(uint8_t heading) {
    // Headings grow anticlockwise on this screen while turns grow clockwise, hence the
    // subtraction; the mask wraps negative results. Heading 192 gives 0, and 208 gives -16 & 255 =
    // 240, a sixteenth anticlockwise.
    return (192 - int(heading)) & 255;
}

const uint8_t* ShipBitmap(int sprite) {
    return shipSpritesRead ? shipSprites[sprite] : nullptr;
}
const uint8_t* PowerUpBitmap(int kind) {
    return powerUpSpritesRead ? powerUpSprites[kind] : nullptr;
}

// Used in the map and in the picker for a power-up without a fixed kind, which has no sprite of
// its own. The offsets centre the 8-pixel character in the 13-pixel frame.
void DrawRandomMark(int cx, int cy) {
    DrawMark(cx, cy, 6, Yellow, false);
    SelectFont(8);
    SetTextBackground(0);
    DrawText(int16_t(cx - 3), int16_t(cy - 4), "?", Yellow);
}

// One choice of the picker drawn at (cx, cy), heading up.
void DrawChoice(int index, int cx, int cy) {
    // The sprite numbers and marks here must agree with what Place stores and DrawWorldObjects
    // draws, or the picker shows something other than what is placed. The row's kind counts only
    // for PowerUp.
    const ObjectChoiceRow& row = ObjectChoices[index];
    switch (row.choice) {
    case ObjectChoice::Start:
        DrawTurnedSprite(cx, cy, ShipBitmap(0), 0);
        DrawMark(cx, cy, 9, White, true);
        break;
    case ObjectChoice::Ship: DrawTurnedSprite(cx, cy, ShipBitmap(0), 0); break;
    case ObjectChoice::Raider: DrawTurnedSprite(cx, cy, ShipBitmap(1), 0); break;
    case ObjectChoice::Turret:
        DrawTurnedSprite(cx, cy, ShipBitmap(0), 0);
        DrawMark(cx, cy, 9, Red, false);
        break;
    case ObjectChoice::PowerUp: DrawTurnedSprite(cx, cy, PowerUpBitmap(row.kind), 0); break;
    case ObjectChoice::AnyPowerUp: DrawRandomMark(cx, cy); break;
    }
}

// Where choice k lies in the picker: two rows of six, every other cell.
int ChoiceColumn(int k) { return 1 + 2 * (k % 6); }
// Choice 7 lies at column 1 + 2 * 1 = 3 and row 2 + 3 * 1 = 5. DrawObjectPicker and the click test
// in ObjectsWindowAction both use these two functions, so the picture and the clickable cells move
// together.
int ChoiceRow(int k) { return 2 + 3 * (k / 6); }

}  // namespace

// Power-ups are drawn first, then ships, then the start, each list from its front. ObjectAt
// searches in exactly the opposite order so that a click takes what is seen on top; change both
// together.
void DrawWorldObjects() {
    // A pixel is 256 world units. Column 3 (posX -14336) with viewX 1 comes to 56 - 16 = 40, the
    // middle of the window's third cell.
    const auto screenX = [](int32_t posX) { return int(-int64_t(posX) / 256) - viewX * CellPixels; };
    const auto screenY = [](int32_t posY) { return int(int64_t(posY) / 256) - viewY * CellPixels; };
    // Sprites and marks reach at most 9 pixels from their middle, so a margin of 16 keeps those
    // partly in view; their drawing then clips pixel by pixel.
    const auto near = [](int x, int y) { return x > -16 && y > -16 && x < WindowRight + 16 && y < WindowBottom + 16; };
    for (const DataPowerUp& p : WorldObjects.powerUps) {
        const int x = screenX(p.posX), y = screenY(p.posY);
        if (!near(x, y)) continue;
        // Tested before PowerUpBitmap is reached, because that uses the kind as an index into the
        // sheet.
        if (p.kind == RandomPowerUp)
            DrawRandomMark(x, y);
        else
            DrawTurnedSprite(x, y, PowerUpBitmap(p.kind), 0);
    }
    for (const DataShip& s : WorldObjects.ships) {
        const int x = screenX(s.posX), y = screenY(s.posY);
        if (!near(x, y)) continue;
        DrawTurnedSprite(x, y, ShipBitmap(s.sprite), TurnOf(s.heading));
        if (s.behaviour == DataTurret) DrawMark(x, y, 9, Red, false);
        if (s.behaviour == DataOrbitOrigin) DrawMark(x, y, 9, Cyan, true);       // circles the world's origin
        if (s.behaviour == DataOrbitFirstShip) DrawMark(x, y, 9, Cyan, false);   // circles the first ship
    }
    // The start: once placed, or (in objects mode) where the game starts without one.
    const int x = screenX(WorldObjects.startX), y = screenY(WorldObjects.startY);
    if (near(x, y) && (WorldObjects.hasStart || objectsMode)) {
        DrawTurnedSprite(x, y, ShipBitmap(0), TurnOf(WorldObjects.startHeading));
        DrawMark(x, y, 9, White, true);
    }
}

void DrawObjectPicker() {
    FillBox(0, 0, WindowRight, WindowBottom, Black);
    for (int k = 0; k < ObjectChoiceCount; ++k) {
        const int cx = ChoiceColumn(k) * CellPixels + 8, cy = ChoiceRow(k) * CellPixels + 8;
        DrawChoice(k, cx, cy);
        // The frame is 24 pixels square and neighbouring choices are 32 pixels apart, so it does
        // not touch the next one.
        if (k == chosenObject) DrawBoxWith(int16_t(cx - 12), int16_t(cy - 12), int16_t(cx + 11), int16_t(cy + 11), Yellow, PutPixel);
    }
    SelectFont(8);
    SetTextBackground(0);
    DrawText(16, 128, "Objects: left click chooses", White);
    DrawText(16, 144, ObjectChoices[chosenObject].name, Yellow);
    DrawText(16, 160, WorldObjects.goalShips ? "Goal: no ship left (G)" : "Goal: none (G)", White);
}

//-----------------------------------------------------------------------------
// [Editing]
//-----------------------------------------------------------------------------
namespace {

// An object of the world: the start, ship `index` or power-up `index`.
enum class Kind : uint8_t { None, Start, Ship, PowerUp };
// The index is a position in the ships or powerUps vector, so it holds only until something is
// inserted or erased there; for Start and None it means nothing.
struct ObjectRef {
    Kind kind;
    size_t index;
};

// The object drawn on top in level cell (column, row): the start, then the last ship,
// then the last power-up. The start counts only once placed.
ObjectRef ObjectAt(int32_t column, int32_t row) {
    // Compares cells rather than exact positions, so objects a data file puts away from a cell's
    // middle are found too.
    const auto in = [column, row](int32_t x, int32_t y) { return CellColumnOf(x) == column && CellRowOf(y) == row; };
    if (WorldObjects.hasStart && in(WorldObjects.startX, WorldObjects.startY)) return {Kind::Start, 0};
    // Counts down with i one above the index: size_t cannot go below zero, and an empty list ends
    // the loop at once.
    for (size_t i = WorldObjects.ships.size(); i > 0; --i)
        if (in(WorldObjects.ships[i - 1].posX, WorldObjects.ships[i - 1].posY)) return {Kind::Ship, i - 1};
    for (size_t i = WorldObjects.powerUps.size(); i > 0; --i)
        if (in(WorldObjects.powerUps[i - 1].posX, WorldObjects.powerUps[i - 1].posY)) return {Kind::PowerUp, i - 1};
    return {Kind::None, 0};
}

// Puts the object at the cell's middle, whatever its offset was before. It records nothing; Drag
// records the whole move once at its end.
void MoveTo(const ObjectRef& ref, int32_t column, int32_t row) {
    const int32_t x = PosXOfColumn(column), y = PosYOfRow(row);
    switch (ref.kind) {
    case Kind::Start: WorldObjects.startX = x; WorldObjects.startY = y; break;
    case Kind::Ship: WorldObjects.ships[ref.index].posX = x; WorldObjects.ships[ref.index].posY = y; break;
    case Kind::PowerUp: WorldObjects.powerUps[ref.index].posX = x; WorldObjects.powerUps[ref.index].posY = y; break;
    case Kind::None: break;
    }
}

// The pointer is taken off the screen during the redraw, so that the view is not drawn over it.
void Redraw() {
    MouseHide();
    RedrawWorldView();
    MouseShow();
}

// Records the change from `before` to the objects as they are now as one step.
void Changed(const LevelData& before, int32_t column, int32_t row) {
    // An action that ends where it began makes no history step, such as placing the start again
    // where it already stands.
    if (before == WorldObjects) return;
    worldHasData = true;
    // Each coordinate is given twice because the region is a single cell. An object may lie
    // outside the grid, so the cell is clamped into it before being narrowed to 16 bits.
    const ChangedCells where{int16_t(std::clamp(column, 0, GridSide - 1)), int16_t(std::clamp(column, 0, GridSide - 1)),
                             int16_t(std::clamp(row, 0, GridSide - 1)), int16_t(std::clamp(row, 0, GridSide - 1))};
    ChangeObjects(before, WorldObjects, where);
}

// Places the chosen object in the cell, or says why not.
void Place(int32_t column, int32_t row) {
    // Copied before anything changes: Changed compares it with the result and hands it to the
    // history as the old state.
    const LevelData before = WorldObjects;
    const ObjectChoiceRow& choice = ObjectChoices[chosenObject];
    const int32_t x = PosXOfColumn(column), y = PosYOfRow(row);
    const bool ship = choice.choice == ObjectChoice::Ship || choice.choice == ObjectChoice::Raider ||
                      choice.choice == ObjectChoice::Turret;
    // A ship needs room for itself and for the power-ups thrown onto it, six places with the five
    // the message names. With five places left a power-up still fits but a ship does not. The
    // start adds nothing, so it can be placed or moved in a full level.
    const int adds = ship ? 1 + DefaultThrown : choice.choice == ObjectChoice::Start ? 0 : 1;
    if (DataObjectCount(WorldObjects) + adds > MaxDataObjects) {
        MessageBox("The level holds as many objects as the game's object table has room for (" +
                   std::to_string(MaxDataObjects) + ", with five power-ups thrown onto each ship).");
        return;
    }
    switch (choice.choice) {
    // The heading is left alone, so a start that was turned earlier keeps its direction when it is
    // placed elsewhere.
    case ObjectChoice::Start:
        WorldObjects.hasStart = true;
        WorldObjects.startX = x;
        WorldObjects.startY = y;
        break;
    case ObjectChoice::Ship:
    case ObjectChoice::Raider:
    case ObjectChoice::Turret:
        // Added at the end, so the new ship is drawn above the others and the first ship, which
        // orbiters may circle, stays the same.
        WorldObjects.ships.push_back(DataShip{x, y, DefaultStartHeading,
                                              choice.choice == ObjectChoice::Turret ? DataTurret : DataIdle,
                                              uint8_t(choice.choice == ObjectChoice::Raider ? 1 : 0), DefaultThrown});
        break;
    case ObjectChoice::PowerUp: WorldObjects.powerUps.push_back(DataPowerUp{x, y, choice.kind}); break;
    case ObjectChoice::AnyPowerUp: WorldObjects.powerUps.push_back(DataPowerUp{x, y, RandomPowerUp}); break;
    }
    Changed(before, column, row);
    Redraw();
}

// Only alters WorldObjects; the caller keeps the copy from before and calls Changed. The start's
// fields return to their defaults because objects mode goes on drawing it at the origin.
void Remove(const ObjectRef& ref) {
    switch (ref.kind) {
    case Kind::Start:
        WorldObjects.hasStart = false;
        WorldObjects.startX = 0;
        WorldObjects.startY = 0;
        WorldObjects.startHeading = DefaultStartHeading;
        break;
    case Kind::Ship:
        WorldObjects.ships.erase(WorldObjects.ships.begin() + std::ptrdiff_t(ref.index));
        if (WorldObjects.ships.empty()) WorldObjects.goalShips = false;   // no goal without ships
        break;
    case Kind::PowerUp: WorldObjects.powerUps.erase(WorldObjects.powerUps.begin() + std::ptrdiff_t(ref.index)); break;
    case Kind::None: break;
    }
}

// Left drag on an object: it follows the pointer from cell to cell until the buttons are up.
void Drag(ObjectRef ref, int32_t column, int32_t row) {
    // Taken once before the loop, so the whole drag becomes one history step however many cells it
    // crosses.
    const LevelData before = WorldObjects;
    int32_t c = column, r = row;
    // A close request ends the loop too, otherwise a held button would keep the program from
    // closing.
    while (mouseButtons != 0 && !CloseRequested()) {
        // Clamping keeps the object in the cells in view when the pointer leaves the window. With
        // viewX 10, mouseX 40 gives column 10 + 40 / 16 = 12.
        const int32_t nc = viewX + std::clamp<int>(mouseX, 0, WindowRight) / CellPixels;
        const int32_t nr = viewY + std::clamp<int>(mouseY, 0, WindowBottom) / CellPixels;
        // Moves and redraws only when the cell changes. A click without a drag thus leaves an
        // object that is off its cell's middle exactly where it was, and no step is recorded.
        if (nc != c || nr != r) {
            c = nc;
            r = nr;
            MoveTo(ref, c, r);
            Redraw();
        }
        WaitForInterrupt();
    }
    Changed(before, c, r);
}

// The ship or start under the pointer turned by delta.
void Turn(int delta) {
    // The key acts on what lies under the pointer in the map, so it does nothing while the picker
    // covers it.
    if (!worldLoaded || !objectsMode || pickerMode) return;
    if (mouseX > WindowRight || mouseY > WindowBottom) return;
    const int32_t column = viewX + mouseX / CellPixels, row = viewY + mouseY / CellPixels;
    const ObjectRef ref = ObjectAt(column, row);
    const LevelData before = WorldObjects;
    // The cast wraps the heading within its 256 steps: 240 + 16 becomes 0, and 0 - 16 becomes 240.
    // A start not yet placed cannot be turned, since ObjectAt does not report it.
    if (ref.kind == Kind::Start)
        WorldObjects.startHeading = uint8_t(WorldObjects.startHeading + delta);
    else if (ref.kind == Kind::Ship)
        WorldObjects.ships[ref.index].heading = uint8_t(WorldObjects.ships[ref.index].heading + delta);
    else
        return;
    Changed(before, column, row);
    Redraw();
}

}  // namespace

void ObjectsWindowAction() {
    if (pickerMode) {
        if (mouseButtons == 0) return;
        for (int k = 0; k < ObjectChoiceCount; ++k) {
            // Only the choice's own cell answers; a click in the gaps between choices changes
            // nothing and leaves the picker open.
            if (mouseX / CellPixels == ChoiceColumn(k) && mouseY / CellPixels == ChoiceRow(k)) {
                // The button's release is awaited before the map comes back, otherwise the same
                // press could go on to place the object there.
                chosenObject = k;
                while (mouseButtons != 0 && !CloseRequested()) WaitForInterrupt();
                ToggleTilePicker();   // back to the map to place it
                return;
            }
        }
        return;
    }
    // Unlike Turn, this does not test the pointer against the window, so the caller must call it
    // only with the pointer inside.
    const int32_t column = viewX + mouseX / CellPixels, row = viewY + mouseY / CellPixels;
    const ObjectRef ref = ObjectAt(column, row);
    // Exact comparisons: with both buttons down neither branch runs.
    if (mouseButtons == 1) {
        // Ends any step still open, so this press is undone on its own and not together with
        // earlier edits.
        CloseStep();
        if (ref.kind == Kind::None)
            Place(column, row);
        else
            Drag(ref, column, row);
        while (mouseButtons != 0 && !CloseRequested()) WaitForInterrupt();   // one press, one change
    } else if (mouseButtons == 2) {
        CloseStep();
        if (ref.kind != Kind::None) {
            const LevelData before = WorldObjects;
            Remove(ref);
            Changed(before, column, row);
            Redraw();
        }
        while (mouseButtons != 0 && !CloseRequested()) WaitForInterrupt();
    }
}

//-----------------------------------------------------------------------------
// [Keys]
//-----------------------------------------------------------------------------
void ToggleObjectsMode() {
    if (!worldLoaded) return;
    objectsMode = !objectsMode;
    Redraw();
}

void TurnObjectForward() {
    Turn(TurnStep);
}

// The byte constant is promoted to int before the minus, so Turn receives -16.
void TurnObjectBack() {
    Turn(-TurnStep);
}

void CycleBehaviour() {
    if (!worldLoaded || !objectsMode || pickerMode) return;
    if (mouseX > WindowRight || mouseY > WindowBottom) return;
    const int32_t column = viewX + mouseX / CellPixels, row = viewY + mouseY / CellPixels;
    const ObjectRef ref = ObjectAt(column, row);
    if (ref.kind != Kind::Ship) return;
    const LevelData before = WorldObjects;
    // A reference into the ships vector, used up before Changed runs; no ship may be added or
    // removed while it is in use.
    int8_t& behaviour = WorldObjects.ships[ref.index].behaviour;
    // Adding 1 relies on the behaviours being consecutive numbers from DataIdle to
    // DataOrbitFirstShip; the last goes back to the first.
    behaviour = int8_t(behaviour == DataOrbitFirstShip ? DataIdle : behaviour + 1);
    Changed(before, column, row);
    Redraw();
}

// Works in the picker as well, which shows the goal, and does not depend on the pointer.
void ToggleGoal() {
    if (!worldLoaded || !objectsMode) return;
    // Only setting the goal needs a ship; clearing it is always allowed. Together with Remove,
    // which clears the goal with the last ship, this keeps hand edits from leaving a goal without
    // ships.
    if (!WorldObjects.goalShips && WorldObjects.ships.empty()) {
        MessageBox("The goal is that no computer ship is left: place a ship first.");
        return;
    }
    const LevelData before = WorldObjects;
    WorldObjects.goalShips = !WorldObjects.goalShips;
    // The goal belongs to no cell, so the top-left cell in view stands as the place of the change.
    Changed(before, viewX, viewY);
    Redraw();
}

//-----------------------------------------------------------------------------
// [Saving]
//-----------------------------------------------------------------------------
namespace {
// Changes only the letters a to z, which lie 32 above their capitals ('d' 100 becomes 'D' 68);
// other bytes stay as they are.
std::string UpperCased(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

// Takes what follows the last dot, without the dot: "a.b.dat" gives "DAT". A name with no dot, or
// with nothing after it, gives "".
std::string ExtensionOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : UpperCased(name.substr(dot + 1));
}

// Tests by opening, so a file that exists but cannot be opened counts as not there.
bool ThereAsFile(const std::string& name) {
    DosFile* file = DosOpen(name.c_str());
    if (file == nullptr) return false;
    DosClose(file);
    return true;
}

// The level a data file name belongs to when it is another level's own ("VEKTRO04.DAT"
// beside an existing "VEKTRO04.LEV"); "" when it is no other level's.
std::string OtherLevelOf(const std::string& name, const std::string& levelName) {
    // Past this test the name ends in a dot and three letters, so cutting off three characters
    // cannot run below zero.
    if (ExtensionOf(name) != "DAT") return "";
    const std::string level = name.substr(0, name.size() - 3) + "LEV";
    if (DosSameFile(level.c_str(), levelName.c_str()) || !ThereAsFile(level)) return "";
    return level;
}
}  // namespace

DataSavePlan PlanDataSave(const std::string& levelName) {
    DataSavePlan plan{worldHasData || WorldHasObjects(), dataFileName, ""};
    // With nothing to write the name is not checked, so an unusable data file name does not matter
    // for a world without objects.
    if (!plan.write) return plan;
    if (UpperCased(plan.name) == SharedDataFileName || !OtherLevelOf(plan.name, levelName).empty() || plan.name.empty())
        plan.name = OwnDataFileName(levelName);
    // Taken after the name may have been replaced, so the level's own data file name goes through
    // the same tests. The first test that fails gives the reason.
    const std::string ext = ExtensionOf(plan.name);
    if (!PlainFileName(plan.name))
        plan.refusal = "is not a plain file name in the world's directory";
    else if (DosSameFile(plan.name.c_str(), levelName.c_str()))
        plan.refusal = "is the world being saved";
    else if (ext == "LEV" || ext == "PAL" || ext == "TIL" || ext == "INI")
        plan.refusal = "is a file of another kind (." + ext + ")";
    else if (DosSameFile(plan.name.c_str(), paletteFileName.c_str()))
        plan.refusal = "is also the world's palette";
    else if (DosSameFile(plan.name.c_str(), tileFileName.c_str()))
        plan.refusal = "is also the world's tile sheet";
    return plan;
}

std::string WriteWorldObjects(const std::string& name, bool throughLinks) {
    // The text is complete before the file is created, so building it cannot leave a half-written
    // file.
    const std::string text = LevelDataTextOf(WorldObjects);
    DosFile* file = throughLinks ? DosCreate(name.c_str()) : DosCreateNoLink(name.c_str());
    if (file == nullptr) return "DOS error " + std::to_string(DosError());
    if (!DosWrite(file, text.data(), uint32_t(text.size()))) {
        // Saved before DosAbandon, which may set an error of its own.
        const int error = DosError();
        DosAbandon(file);
        return "DOS error " + std::to_string(error);
    }
    // Closing can fail as well, so the write counts as done only after it succeeds.
    if (!DosClose(file)) return "DOS error " + std::to_string(DosError());
    return "";
}
