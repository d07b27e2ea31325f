// editor/world.cpp -- the world state, the map window, the tile picker, scrolling, the
// rubber-band selection into the brush and stamping.
//
// Sections: [State] [Drawing] [Scrolling] [Picker] [Selection and stamping] [Undo and redo]
//           [Title]
#include "editor/world.h"

#include <algorithm>
#include <iterator>

#include "editor/history.h"
#include "editor/objects.h"
#include "editor/pointer.h"
#include "editor/tools.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/machine.h"
#include "platform/pc/video.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
uint8_t WorldGrid[GridSide * GridSide];
int16_t maxCol, maxRow;
bool worldLoaded;
int16_t viewX, viewY;
bool pickerMode;
uint8_t tileCount;
uint8_t* tileSheetBuffer;
uint8_t* paletteBuffer;
std::string paletteFileName, tileFileName, dataFileName;
uint8_t Brush[WindowColumns * WindowRows];
int16_t brushWidth, brushHeight;
int16_t tilesButton;
bool quitRequested;
std::string worldFileName;
uint32_t worldViewRedraws;

namespace {

// Colours of the screen.
constexpr uint8_t Black = 0;
constexpr uint8_t Blue = 1;
constexpr uint8_t LightGrey = 7;
constexpr uint8_t DarkGrey = 8;
constexpr uint8_t White = 15;
constexpr uint8_t BandColour = 23;   // exclusive-ored into the rubber band's outline

constexpr int16_t WindowRight = WindowColumns * CellPixels - 1;   // 255
constexpr int16_t WindowBottom = WindowRows * CellPixels - 1;     // 191

// The hint shown while no world is loaded: each line three times, from the shadow up,
// for raised lettering.
struct HintText {
    int16_t x, y;
    const char* text;
    uint8_t colour;
};
constexpr HintText Hint[] = {
    {22, 82, "To load a world, press", DarkGrey},   {26, 98, "    the load button", DarkGrey},
    {21, 81, "To load a world, press", LightGrey},  {25, 97, "    the load button", LightGrey},
    {20, 80, "To load a world, press", White},      {24, 96, "    the load button", White},
};
static_assert(std::size(Hint) == 6, "two hint lines, three layers each");

// Where the view coordinates are written.
constexpr int16_t CoordinatesX = 260;
constexpr int16_t CoordinatesY = 82;

}  // namespace

//-----------------------------------------------------------------------------
// [Drawing]
//-----------------------------------------------------------------------------
namespace {

void DrawHint() {
    SetTextBackground(0);
    SelectFont(16);
    for (const HintText& h : Hint) DrawText(h.x, h.y, h.text, h.colour);
}

// "viewX, viewY " in white with a light grey shadow on a blue box. The box is cleared to
// the right edge of the screen first, so no digit of a longer text is left behind.
void DrawViewCoordinates() {
    FillBox(CoordinatesX, CoordinatesY, 319, int16_t(CoordinatesY + 8), Blue);   // both layers' character cells
    SelectFont(8);
    const std::string text = std::to_string(viewX) + ", " + std::to_string(viewY) + " ";
    SetTextBackground(Blue);
    DrawText(CoordinatesX, CoordinatesY, text, Blue);
    DrawText(CoordinatesX + 1, CoordinatesY + 1, text, LightGrey);
    SetTextBackground(0);
    DrawText(CoordinatesX, CoordinatesY, text, White);
}

// An empty cell: black with a dark grey dot in each corner.
void DrawEmptyCell(int16_t x, int16_t y) {
    FillBox(x, y, int16_t(x + 15), int16_t(y + 15), Black);
    PutPixel(x, y, DarkGrey);
    PutPixel(x, int16_t(y + 15), DarkGrey);
    PutPixel(int16_t(x + 15), y, DarkGrey);
    PutPixel(int16_t(x + 15), int16_t(y + 15), DarkGrey);
}

const uint8_t* Tile(int n) {
    return tileSheetBuffer + n * 256;
}

// "Objects" under the view coordinates while objects mode is on (cleared when off).
void DrawModeLabel() {
    FillBox(CoordinatesX, int16_t(CoordinatesY + 12), 319, int16_t(CoordinatesY + 20), Blue);
    if (!objectsMode) return;
    SelectFont(8);
    SetTextBackground(0);
    DrawText(CoordinatesX, int16_t(CoordinatesY + 12), "Objects", White);
}

// The window, column by column and top to bottom in each; in objects mode the objects'
// picker instead of the tiles', and the objects over the map.
void DrawWindowCells() {
    if (pickerMode && objectsMode) {
        DrawObjectPicker();
        return;
    }
    for (int i = 0; i < WindowColumns; ++i) {
        for (int j = 0; j < WindowRows; ++j) {
            const int16_t x = int16_t(i * CellPixels);
            const int16_t y = int16_t(j * CellPixels);
            if (pickerMode) {
                const int n = WindowRows * i + j;
                if (n < tileCount)
                    PutTile(x, y, Tile(n));
                else
                    FillBox(x, y, int16_t(x + 15), int16_t(y + 15), Black);
            } else {
                const uint8_t v = WorldGrid[(viewY + j) * GridSide + (viewX + i)];
                if (v == EmptyCellValue || v >= tileCount)
                    DrawEmptyCell(x, y);
                else
                    PutTile(x, y, Tile(v));
            }
        }
    }
    if (!pickerMode) DrawWorldObjects();
}

}  // namespace

void RedrawWorldView() {
    ++worldViewRedraws;
    if (!worldLoaded) {
        DrawHint();
    } else {
        DrawViewCoordinates();
        DrawModeLabel();
        DrawWindowCells();
    }
    UpdateWindowTitle();
    ShowFrame();   // each redraw is seen, at the display's pace
}

//-----------------------------------------------------------------------------
// [Scrolling]
//-----------------------------------------------------------------------------
namespace {

// One step of the view, if its bound allows it: delta -1 or +1 on the given coordinate,
// which stays within 0 and limit.
bool Step(int16_t& coordinate, int delta, int limit) {
    if (delta < 0 ? coordinate == 0 : coordinate >= limit) return false;
    coordinate = int16_t(coordinate + delta);
    MouseHide();
    RedrawWorldView();
    MouseShow();
    return true;
}

// Up to `steps` steps of the view across (columns) or down (rows), each redrawn,
// stopping at the bound.
void Scroll(bool across, int delta, int steps) {
    if (!worldLoaded) return;
    int16_t& coordinate = across ? viewX : viewY;
    const int limit = across ? maxCol - (WindowColumns - 1) : maxRow - (WindowRows - 1);
    for (int k = 0; k < steps; ++k) {
        if (!Step(coordinate, delta, limit)) return;
    }
}

}  // namespace

void ViewUpOne() { Scroll(false, -1, 1); }
void ViewUpTen() { Scroll(false, -1, 10); }
void ViewDownOne() { Scroll(false, +1, 1); }
void ViewDownTen() { Scroll(false, +1, 10); }
void ViewLeftOne() { Scroll(true, -1, 1); }
void ViewLeftTen() { Scroll(true, -1, 10); }
void ViewRightOne() { Scroll(true, +1, 1); }
void ViewRightTen() { Scroll(true, +1, 10); }
void ViewPageUp() { Scroll(false, -1, WindowRows); }
void ViewPageDown() { Scroll(false, +1, WindowRows); }
void WheelUp() { Scroll(false, -1, WheelCells); }
void WheelDown() { Scroll(false, +1, WheelCells); }
void WheelLeftward() { Scroll(true, -1, WheelCells); }
void WheelRightward() { Scroll(true, +1, WheelCells); }

//-----------------------------------------------------------------------------
// [Picker]
//-----------------------------------------------------------------------------
void ToggleTilePicker() {
    if (!worldLoaded) return;
    pickerMode = !pickerMode;
    MouseHide();
    DrawButton(tilesButton, pickerMode);
    RedrawWorldView();
    MouseShow();
}

//-----------------------------------------------------------------------------
// [Selection and stamping]
//-----------------------------------------------------------------------------
namespace {

void DrawBand(int16_t sc, int16_t sr, int16_t cc, int16_t cr) {
    DrawBoxWith(int16_t(CellPixels * sc), int16_t(CellPixels * sr), int16_t(CellPixels * cc + 15),
                int16_t(CellPixels * cr + 15), BandColour, XorPixel);
}

// Right-drag: a rubber band from the start cell to the pointer's cell, right of and below
// the start only, until every button is up; then the brush takes the block.
void SelectIntoBrush() {
    HideBrushPreview();   // the band alone shows while the selection is dragged
    MouseHide();
    const int16_t sc = int16_t(mouseX / CellPixels);
    const int16_t sr = int16_t(mouseY / CellPixels);
    MouseSetWindow(int16_t(sc * CellPixels), int16_t(sr * CellPixels), WindowRight, WindowBottom);
    int16_t cc = sc, cr = sr;
    DrawBand(sc, sr, cc, cr);
    while (mouseButtons != 0 && !CloseRequested()) {
        const int16_t c = int16_t(mouseX / CellPixels);
        const int16_t r = int16_t(mouseY / CellPixels);
        if ((c != cc || r != cr) && c >= sc && r >= sr && c < WindowColumns && r < WindowRows) {
            DrawBand(sc, sr, cc, cr);   // exclusive-or: drawing it again takes it away
            DrawBand(sc, sr, c, r);
            cc = c;
            cr = r;
        }
        WaitForInterrupt();
    }
    DrawBand(sc, sr, cc, cr);
    MouseShow();
    MouseSetWindow(0, 0, 319, 199);
    FillBrush(sc, sr, cc, cr);
}

}  // namespace

void FillBrush(int16_t sc, int16_t sr, int16_t cc, int16_t cr) {
    brushWidth = int16_t(cc - sc + 1);
    brushHeight = int16_t(cr - sr + 1);
    for (int i = sc; i <= cc; ++i) {
        for (int j = sr; j <= cr; ++j) {
            const uint8_t value = pickerMode ? uint8_t(WindowRows * i + j)
                                             : WorldGrid[(viewY + j) * GridSide + (viewX + i)];
            Brush[(j - sr) * WindowColumns + (i - sc)] = value;
        }
    }
}

void StampBrush(int32_t column, int32_t row) {
    for (int j = 0; j < brushHeight; ++j) {
        for (int i = 0; i < brushWidth; ++i) {
            const int32_t c = column + i;
            const int32_t r = row + j;
            if (c < 0 || r < 0 || c >= GridSide || r >= GridSide) continue;   // outside the grid
            ChangeCell(r * GridSide + c, Brush[j * WindowColumns + i]);
        }
    }
}

namespace {
uint32_t lastStampPoll;       // the button poll of the last stamp: the next poll's stamp continues its step
int32_t strokeColumn, strokeRow;   // level cell of the stroke's last stamp, where the pointer was

// Rounds numerator / denominator (denominator > 0) to the nearest whole number, halves away from 0.
int32_t RoundedQuotient(int32_t numerator, int32_t denominator) {
    const int32_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}
}  // namespace

int StrokeStamps(int32_t fromColumn, int32_t fromRow, int32_t toColumn, int32_t toRow, int16_t width, int16_t height,
                 StrokePoint* points, int capacity) {
    const int32_t dx = toColumn - fromColumn, dy = toRow - fromRow;
    const int32_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // As many steps as the axis that needs more brushes takes to get there a brush's size
    // at a time, so no step moves the brush further than its size on either axis.
    const int32_t across = (adx + width - 1) / width, down = (ady + height - 1) / height;
    const int32_t steps = across > down ? across : down;
    if (steps == 0) {
        if (capacity < 1) return 0;
        points[0] = {toColumn, toRow};
        return 1;
    }
    int count = 0;
    for (int32_t k = 1; k <= steps && count < capacity; ++k)
        points[count++] = {fromColumn + RoundedQuotient(k * dx, steps), fromRow + RoundedQuotient(k * dy, steps)};
    return count;
}

namespace {
// A held left button over the map: the press stamps where the pointer is; every later
// poll of the same press stamps along the line from the last stamp to the pointer, never
// more than a brush's size apart, so a fast stroke leaves no gap. All of it is one step of the history.
void StampStroke() {
    const int32_t column = viewX + mouseX / CellPixels, row = viewY + mouseY / CellPixels;
    const bool continues = buttonPolls == lastStampPoll + 1;
    lastStampPoll = buttonPolls;
    if (!continues) {
        CloseStep();
        strokeColumn = column;
        strokeRow = row;
        StampBrush(column, row);
    } else {
        // The window is 16 x 12 cells: a step crosses at most 16 brushes.
        StrokePoint points[WindowColumns];
        const int count = StrokeStamps(strokeColumn, strokeRow, column, row, brushWidth, brushHeight, points,
                                       int(std::size(points)));
        for (int k = 0; k < count; ++k) StampBrush(points[k].column, points[k].row);
        strokeColumn = column;
        strokeRow = row;
    }
    MouseHide();
    RedrawWorldView();
    MouseShow();
}
}  // namespace

void MapWindowAction() {
    if (!worldLoaded) return;
    if (objectsMode) {
        ObjectsWindowAction();
        return;
    }
    if (ToolTakesPress()) return;   // a fill's click or a Shift+drag rectangle (editor/tools.h)
    if (mouseButtons == 2) {
        SelectIntoBrush();
    } else if (mouseButtons == 1 && !pickerMode && brushWidth >= 1 && brushHeight >= 1) {
        StampStroke();
    }
}

void ClampView() {
    viewX = int16_t(std::max(0, std::min<int>(viewX, maxCol - (WindowColumns - 1))));
    viewY = int16_t(std::max(0, std::min<int>(viewY, maxRow - (WindowRows - 1))));
}

void QuitAction() {
    quitRequested = true;
}

//-----------------------------------------------------------------------------
// [Undo and redo]
//-----------------------------------------------------------------------------
namespace {
// The view's first cell on one axis, so that cells first..last show when they are off
// the window: centred when they fit, their start at the window's edge when not; within
// 0..limit.
int16_t ShownFrom(int16_t view, int16_t first, int16_t last, int cells, int limit) {
    if (last >= view && first < view + cells) return view;   // some of them show already
    const int span = last - first + 1;
    int from = span >= cells ? first : first - (cells - span) / 2;
    from = std::min(from, limit);
    return int16_t(std::max(from, 0));
}

// Undoes or redoes a step and shows it.
void TakeStep(bool redo) {
    if (!worldLoaded) return;
    ChangedCells cells{};
    if (!(redo ? RedoStep(cells) : UndoStep(cells))) return;
    const bool shown = cells.lastColumn >= viewX && cells.firstColumn < viewX + WindowColumns &&
                       cells.lastRow >= viewY && cells.firstRow < viewY + WindowRows;
    if (!shown) {
        viewX = ShownFrom(viewX, cells.firstColumn, cells.lastColumn, WindowColumns, maxCol - (WindowColumns - 1));
        viewY = ShownFrom(viewY, cells.firstRow, cells.lastRow, WindowRows, maxRow - (WindowRows - 1));
    }
    ClampView();   // the step may have changed the level's size
    MouseHide();
    RedrawWorldView();
    MouseShow();
}
}  // namespace

void UndoAction() {
    TakeStep(false);
}

void RedoAction() {
    TakeStep(true);
}

//-----------------------------------------------------------------------------
// [Title]
//-----------------------------------------------------------------------------
void UpdateWindowTitle() {
    if (!worldLoaded) return;
    std::string title = "worldedit \u2014 " + (worldFileName.empty() ? std::string("new world") : worldFileName);
    if (WorldHasUnsavedChanges()) title += " *";
    title += PointerTitleText();
    SetWindowTitle(title);
}
