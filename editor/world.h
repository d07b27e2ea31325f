// editor/world.h -- the editor's world: the level being edited, the map window that shows
// 16 x 12 of its cells (or the tile picker), scrolling, the brush and stamping.
//
// The map window covers screen pixels (0, 0)-(255, 191); window cell (i, j) has its
// top-left pixel at (16 i, 16 j) and shows level cell (viewX + i, viewY + j). The picker
// shows tile 12 i + j in window cell (i, j). Every change to what the window shows
// redraws all of it, with the mouse cursor hidden.
#pragma once
#include <cstdint>
#include <string>

#include "editor/buttons.h"

constexpr int GridSide = 241;              // WorldGrid holds columns and rows 0..240
constexpr int WindowColumns = 16;
constexpr int WindowRows = 12;
constexpr int CellPixels = 16;
constexpr int EditorSheetTiles = 255;      // the tile sheet buffer holds 255 tiles
constexpr uint32_t EditorSheetBytes = uint32_t(EditorSheetTiles) * 256;
constexpr uint8_t EmptyCellValue = 255;

//-----------------------------------------------------------------------------
// World state
//-----------------------------------------------------------------------------
extern uint8_t WorldGrid[GridSide * GridSide];   // cell (c, r) at r * 241 + c; kept between loads
extern int16_t maxCol, maxRow;                   // the level header: highest column and row
extern bool worldLoaded;                         // a level has been loaded
extern int16_t viewX, viewY;                     // level cell in the window's top-left cell
extern bool pickerMode;                          // the window shows the tile picker
extern uint8_t tileCount;                        // tiles in the loaded sheet
extern uint8_t* tileSheetBuffer;                 // EditorSheetBytes; tile n at 256 * n
extern uint8_t* paletteBuffer;                   // the level's 768-byte palette
extern std::string paletteFileName, tileFileName, dataFileName;   // the level's name lines
extern uint8_t Brush[WindowColumns * WindowRows];   // value of offset (i, j) at j * 16 + i
extern int16_t brushWidth, brushHeight;          // 1..16 and 1..12; 0 before a selection
extern int16_t tilesButton;                      // index of the "Tiles" button
extern bool quitRequested;                       // ends the main loop

// Unsaved work: the level (cells 0..maxCol, 0..maxRow) differs from the state of the last
// load or save, as the history (editor/history.h) keeps it. Quit asks before it is lost.
extern bool worldChanged;
extern std::string worldFileName;                // the level last loaded or saved ("" before)

extern uint32_t worldViewRedraws;                // RedrawWorldView calls so far (for tests)

//-----------------------------------------------------------------------------
// The map window
//-----------------------------------------------------------------------------
// Redraws the map window and the view coordinates (or, with no world, the hint to load
// one) and shows the result as one frame. The caller hides the cursor around it.
void RedrawWorldView();

// The arrow buttons' actions: one step, or up to ten steps each redrawn, within
// 0..maxCol - 15 and 0..maxRow - 11. Nothing while no world is loaded.
void ViewUpOne();
void ViewUpTen();
void ViewDownOne();
void ViewDownTen();
void ViewLeftOne();
void ViewLeftTen();
void ViewRightOne();
void ViewRightTen();

// Page Up and Page Down: up or down by the window's 12 rows, each row a step redrawn as
// the arrows' steps are. The wheel: WheelCells steps each notch, up, down, left or right.
void ViewPageUp();
void ViewPageDown();
constexpr int WheelCells = 3;
void WheelUp();
void WheelDown();
void WheelLeftward();
void WheelRightward();

// Ctrl+Z and Ctrl+Y: the last change taken back or put back (editor/history.h). When none
// of the cells it changed is in the window, the view moves to show them; one redraw.
void UndoAction();
void RedoAction();

// The window's title: the program, the world's file ("new world" before a new world is
// saved), " *" while it has unsaved changes, and the level cell under the pointer with its
// value while the pointer is over the map (editor/pointer.h):
// "worldedit — ALPHA.LEV * — 12, 7: tile 34"; the machine's own title before a load.
void UpdateWindowTitle();

// Switches between the level and the tile picker; the "Tiles" button stays drawn pressed
// while the picker shows.
void ToggleTilePicker();

// The map window's region action, called while a mouse button is down over the window:
// right button alone drags a selection into the brush; left button alone stamps the
// brush in map mode: where the press goes down, and on each later poll of the same press
// along the line from the last stamp to the pointer (StrokeStamps), all of one held press
// one step of the history; both buttons, or no world, do nothing.
void MapWindowAction();

// Where a held stroke stamps between its last stamp (fromColumn, fromRow) and the
// pointer's cell (toColumn, toRow) for a brush of width x height cells: evenly along the
// straight line, in as many steps as the axis that needs more brushes takes a brush's
// size at a time, so that no step moves the brush further than its size on either axis
// (no gap) and a 1 x 1 brush never covers a cell twice; the last point is the pointer's
// cell (also when it has not moved). Writes at most capacity points and returns how many.
struct StrokePoint {
    int32_t column, row;
};
int StrokeStamps(int32_t fromColumn, int32_t fromRow, int32_t toColumn, int32_t toRow, int16_t width, int16_t height,
                 StrokePoint* points, int capacity);

// Copies the brush into the level with its top-left cell at level cell (column, row), as
// a change of the open step of the history (editor/history.h, which keeps worldChanged).
// Cells that would land beyond column or row 240 are dropped.
void StampBrush(int32_t column, int32_t row);

// Fills the brush from window cells (sc, sr) to (cc, cr) inclusive: picker places in
// picker mode, level cells in map mode.
void FillBrush(int16_t sc, int16_t sr, int16_t cc, int16_t cr);

// Brings the view within 0..maxCol - 15 and 0..maxRow - 11 (0 where the level is smaller
// than the window), after the level's size changed.
void ClampView();

// Sets the quit flag ("Quit ").
void QuitAction();
