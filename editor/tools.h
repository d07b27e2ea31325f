// editor/tools.h -- the level designer's tools beside the brush: flood fill, rectangles,
// the eraser, the overview of the whole level, a new level and resizing it with their
// size box, and the box that lists the keys.
//
// Each is a key (or Shift with the left button) and nothing on the screen, in the files or
// in the history changes until it is used. What changes cells is one step of the history
// (editor/history.h), undone and redone as a stamp is.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

//-----------------------------------------------------------------------------
// Fill and rectangle
//-----------------------------------------------------------------------------
// F: the next left click in the map window fills (F again, or Escape, takes it back);
// while armed the panel says "Fill". Nothing while no world is loaded or the brush is
// empty.
extern bool fillArmed;
void ArmFillAction();
void CancelFillAction();

// The connected area (four-way, within the level) of cells equal to level cell (column,
// row) takes the brush as a tiled pattern whose top-left cell is at (column, row): cell
// (c, r) takes brush value ((c - column) mod brushWidth, (r - row) mod brushHeight). One
// step of its own; cells that already hold their value are no change, so a fill that
// changes nothing adds no step. No recursion: the area is walked with a list of its own.
// Returns the cells of the area (0 when (column, row) is outside the level or the brush
// is empty).
int32_t FloodFill(int16_t column, int16_t row);

// The rectangle of level cells between (c1, r1) and (c2, r2), corners in any order, takes
// the brush tiled from its top-left corner. Cells beyond column or row 240 are dropped,
// as in a stamp. One step of its own.
void FillRectangle(int16_t c1, int16_t r1, int16_t c2, int16_t r2);

// Called first by the map window's action: with the left button alone in map mode, an
// armed fill takes the click (the cell under the pointer), and a press begun with Shift
// held drags a rectangle whose outline follows the pointer until the button is released,
// then covers it. true when a tool took the press (the button is up again by then).
bool ToolTakesPress();

//-----------------------------------------------------------------------------
// Eraser and overview
//-----------------------------------------------------------------------------
// E: the brush becomes one empty cell (255), as if picked from empty space.
void EraserAction();

// Tab: the map window shows the whole level scaled to fit, the level's edge and the
// view's rectangle outlined; a click moves the view there (centred on the cell clicked,
// the picker off) and returns; Escape or Tab returns unchanged.
void OverviewAction();

// Draws the overview into the map window, as the overview shows it.
void DrawOverview();

// Where the overview puts the level in the map window, for a level of the given size
// (highest column and row): the top-left pixel and the size in pixels. Whole pixels per
// cell (up to 16) when a cell gets at least one; a level of more rows than the window has
// pixels takes a fraction.
struct OverviewPlace {
    int16_t x, y, width, height;
};
OverviewPlace OverviewPlaceOf(int16_t columns, int16_t rows);

//-----------------------------------------------------------------------------
// New level and resize
//-----------------------------------------------------------------------------
// The generator's size answers as far as the grid holds them: highest column and row.
constexpr int16_t LowestSize = 0, HighestSize = 240;

// Ctrl+N: unsaved changes first get the Save / Discard / Cancel box, then the size box
// ("New World", the current size or 15 x 11 before a load) makes a new unnamed world.
void NewWorldAction();

// Ctrl+R: the size box ("Resize World") with the current size; cells inside both sizes
// stay, new cells are empty, objects beyond a smaller size go. One step.
void ResizeWorldAction();

// Changes the level to the given size (highest column and row, 0..240) as one step:
// cells that the new size adds are set empty, and the objects that lie beyond it where it
// shrank are removed (ObjectsWithinResize). Nothing when the size stays.
void ResizeWorld(int16_t columns, int16_t rows);

// The size box: two numbers (highest column and row) typed or stepped with the arrow
// buttons, OK or Cancel. true and the numbers after OK.
bool AskLevelSize(std::string_view title, int16_t& columns, int16_t& rows);

//-----------------------------------------------------------------------------
// The keys
//-----------------------------------------------------------------------------
// F1: a box listing the editor's keys and mouse actions, closed by any key or click.
void KeyHelpAction();

// The box's lines: what is pressed, and what it does.
struct KeyHelpLine {
    std::string_view keys;
    std::string_view does;
};
extern const std::span<const KeyHelpLine> KeyHelp;
constexpr int KeyHelpKeyChars = 11;    // the first column's width in characters
constexpr int KeyHelpLineChars = 38;   // characters of the 8-pixel font a line holds
