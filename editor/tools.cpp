// editor/tools.cpp -- flood fill, rectangles, the eraser, the overview, new level and
// resize with the size box, and the key help box.
//
// Sections: [State] [Fill and rectangle] [Eraser] [Overview] [Size box] [New and resize]
//           [Key help]
#include "editor/tools.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "editor/buttons.h"
#include "editor/filedialog.h"
#include "editor/history.h"
#include "editor/keys.h"
#include "editor/messagebox.h"
#include "editor/objects.h"
#include "editor/pointer.h"
#include "editor/unsaved.h"
#include "editor/world.h"
#include "editor/worldfile.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/machine.h"
#include "platform/pc/video.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
bool fillArmed;

namespace {

// Colours of the screen.
constexpr uint8_t Black = 0;
constexpr uint8_t Blue = 1;
constexpr uint8_t Red = 4;
constexpr uint8_t LightGrey = 7;
constexpr uint8_t DarkGrey = 8;
constexpr uint8_t White = 15;
constexpr uint8_t OutlineColour = 15;   // exclusive-ored into the rectangle's outline while dragging

constexpr int16_t WindowRight = WindowColumns * CellPixels - 1;   // 255
constexpr int16_t WindowBottom = WindowRows * CellPixels - 1;     // 191

// Where the panel says "Fill" while a fill is armed.
constexpr int16_t FillMarkX = 266, FillMarkY = 100;

std::vector<uint8_t> marked;   // the fill's cells found so far, one byte per grid cell
std::vector<int32_t> area;     // the fill's cells, in the order found; also its work list
uint32_t lastToolPoll = uint32_t(-2);   // the button poll of the last press the tools looked at

// Waits until every mouse button is up, so that a click that closed a box or picked a
// place does not reach the map window beneath.
void WaitForMouseRelease() {
    while (mouseButtons != 0 && !CloseRequested()) WaitForInterrupt();
}

bool BrushReady() {
    return brushWidth >= 1 && brushHeight >= 1;
}

// The brush value for an offset from the pattern's anchor, the pattern repeating in both
// directions.
uint8_t PatternValue(int32_t dc, int32_t dr) {
    const int32_t i = ((dc % brushWidth) + brushWidth) % brushWidth;
    const int32_t j = ((dr % brushHeight) + brushHeight) % brushHeight;
    return Brush[j * WindowColumns + i];
}

// A label in the panel: white with a light grey shadow, as the view coordinates are.
void DrawPanelText(int16_t x, int16_t y, std::string_view text) {
    SelectFont(8);
    SetTextBackground(0);
    DrawText(int16_t(x + 1), int16_t(y + 1), text, LightGrey);
    DrawText(x, y, text, White);
}

}  // namespace

//-----------------------------------------------------------------------------
// [Fill and rectangle]
//-----------------------------------------------------------------------------
namespace {
void DrawFillMark() {
    MouseHide();
    FillBox(FillMarkX - 6, FillMarkY, 319, FillMarkY + 9, Blue);
    if (fillArmed) DrawPanelText(FillMarkX, FillMarkY, "Fill");
    MouseShow();
}
}  // namespace

void ArmFillAction() {
    if (!worldLoaded) return;
    if (fillArmed) {
        CancelFillAction();
        return;
    }
    if (!BrushReady()) return;
    fillArmed = true;
    DrawFillMark();
}

void CancelFillAction() {
    if (!fillArmed) return;
    fillArmed = false;
    DrawFillMark();
}

int32_t FloodFill(int16_t column, int16_t row) {
    if (column < 0 || row < 0 || column > maxCol || row > maxRow || !BrushReady()) return 0;
    if (marked.empty()) marked.assign(size_t(GridSide) * GridSide, 0);
    const int32_t start = row * GridSide + column;
    const uint8_t target = WorldGrid[start];
    // The area, breadth first: every cell taken from the list adds its unmarked
    // neighbours of the same value to its end.
    area.clear();
    area.push_back(start);
    marked[size_t(start)] = 1;
    const auto visit = [target](int32_t cell) {
        if (marked[size_t(cell)] != 0 || WorldGrid[cell] != target) return;
        marked[size_t(cell)] = 1;
        area.push_back(cell);
    };
    for (size_t k = 0; k < area.size(); ++k) {
        const int32_t cell = area[k];
        const int32_t c = cell % GridSide, r = cell / GridSide;
        if (c > 0) visit(cell - 1);
        if (c < maxCol) visit(cell + 1);
        if (r > 0) visit(cell - GridSide);
        if (r < maxRow) visit(cell + GridSide);
    }
    // Then the pattern, as one step.
    CloseStep();
    for (const int32_t cell : area) {
        const int32_t c = cell % GridSide, r = cell / GridSide;
        ChangeCell(cell, PatternValue(c - column, r - row));
    }
    CloseStep();
    for (const int32_t cell : area) marked[size_t(cell)] = 0;
    return int32_t(area.size());
}

void FillRectangle(int16_t c1, int16_t r1, int16_t c2, int16_t r2) {
    if (!BrushReady()) return;
    const int32_t left = std::min(c1, c2), right = std::max(c1, c2);
    const int32_t top = std::min(r1, r2), bottom = std::max(r1, r2);
    CloseStep();
    for (int32_t r = std::max(top, 0); r <= std::min(bottom, int32_t(GridSide - 1)); ++r)
        for (int32_t c = std::max(left, 0); c <= std::min(right, int32_t(GridSide - 1)); ++c)
            ChangeCell(r * GridSide + c, PatternValue(c - left, r - top));
    CloseStep();
}

namespace {

// The window cell under the pointer, within the window.
int16_t PointerColumn() {
    return int16_t(std::clamp(mouseX / CellPixels, 0, WindowColumns - 1));
}
int16_t PointerRow() {
    return int16_t(std::clamp(mouseY / CellPixels, 0, WindowRows - 1));
}

// The outline of the window cells between two corners, exclusive-ored: drawn again it
// goes.
void DrawOutline(int16_t sc, int16_t sr, int16_t cc, int16_t cr) {
    DrawBoxWith(int16_t(CellPixels * std::min(sc, cc)), int16_t(CellPixels * std::min(sr, cr)),
                int16_t(CellPixels * std::max(sc, cc) + 15), int16_t(CellPixels * std::max(sr, cr) + 15),
                OutlineColour, XorPixel);
}

// Shift with a left drag: the outline from the press's cell to the pointer's, in any
// direction, until every button is up; then the rectangle takes the brush.
void DragRectangle() {
    HideBrushPreview();   // the rectangle's outline alone shows while it is dragged
    MouseHide();
    const int16_t sc = PointerColumn(), sr = PointerRow();
    MouseSetWindow(0, 0, WindowRight, WindowBottom);
    int16_t cc = sc, cr = sr;
    DrawOutline(sc, sr, cc, cr);
    while (mouseButtons != 0 && !CloseRequested()) {
        const int16_t c = PointerColumn(), r = PointerRow();
        if (c != cc || r != cr) {
            DrawOutline(sc, sr, cc, cr);
            DrawOutline(sc, sr, c, r);
            cc = c;
            cr = r;
        }
        WaitForInterrupt();
    }
    DrawOutline(sc, sr, cc, cr);
    MouseSetWindow(0, 0, 319, 199);
    if (!CloseRequested())
        FillRectangle(int16_t(viewX + sc), int16_t(viewY + sr), int16_t(viewX + cc), int16_t(viewY + cr));
    RedrawWorldView();
    MouseShow();
}

void FillAtPointer() {
    const int16_t column = int16_t(viewX + PointerColumn()), row = int16_t(viewY + PointerRow());
    fillArmed = false;
    DrawFillMark();
    FloodFill(column, row);
    MouseHide();
    RedrawWorldView();
    MouseShow();
    WaitForMouseRelease();
}

}  // namespace

bool ToolTakesPress() {
    const bool held = buttonPolls == lastToolPoll + 1;   // the press of the last call, still down
    lastToolPoll = buttonPolls;
    if (held || mouseButtons != 1 || pickerMode) return false;
    if (fillArmed) {
        FillAtPointer();
        return true;
    }
    if ((ModifiersHeld() & ShiftHeld) != 0 && BrushReady()) {
        DragRectangle();
        return true;
    }
    return false;
}

//-----------------------------------------------------------------------------
// [Eraser]
//-----------------------------------------------------------------------------
void EraserAction() {
    Brush[0] = EmptyCellValue;
    brushWidth = 1;
    brushHeight = 1;
}

//-----------------------------------------------------------------------------
// [Overview]
//-----------------------------------------------------------------------------
namespace {

constexpr int16_t OverviewRoomX = WindowColumns * CellPixels - 4;   // 252: a frame pixel and a gap each side
constexpr int16_t OverviewRoomY = WindowRows * CellPixels - 4;      // 188
constexpr int SampledCellPixels = 4;   // from this many pixels a cell, its tile is drawn scaled; below, its average colour

bool overviewDone;       // ends the overview's loop
bool overviewPicked;     // a click picked a place
int16_t pickedX, pickedY;   // the pointer at that click

// The palette colour nearest to each tile's average colour.
uint8_t tileAverage[EditorSheetTiles];

uint8_t NearestColour(int r, int g, int b) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int k = 0; k < 256; ++k) {
        const int dr = paletteBuffer[3 * k] - r, dg = paletteBuffer[3 * k + 1] - g, db = paletteBuffer[3 * k + 2] - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    return uint8_t(best);
}

void AverageTiles() {
    for (int n = 0; n < tileCount; ++n) {
        int r = 0, g = 0, b = 0;
        const uint8_t* tile = tileSheetBuffer + n * 256;
        for (int k = 0; k < 256; ++k) {
            r += paletteBuffer[3 * tile[k]];
            g += paletteBuffer[3 * tile[k] + 1];
            b += paletteBuffer[3 * tile[k] + 2];
        }
        tileAverage[n] = NearestColour((r + 128) / 256, (g + 128) / 256, (b + 128) / 256);
    }
}

}  // namespace

void DrawOverview() {
    const int cols = maxCol + 1, rows = maxRow + 1;
    const OverviewPlace at = OverviewPlaceOf(maxCol, maxRow);
    const bool sampled = at.width / cols >= SampledCellPixels;
    AverageTiles();
    FillBox(0, 0, WindowRight, WindowBottom, DarkGrey);
    DrawBox(int16_t(at.x - 1), int16_t(at.y - 1), int16_t(at.x + at.width), int16_t(at.y + at.height), LightGrey);
    for (int py = 0; py < at.height; ++py) {
        const int texelY = py * rows * 16 / at.height;
        uint8_t* line = drawTarget + (at.y + py) * rowWidth + at.x;
        for (int px = 0; px < at.width; ++px) {
            const int texelX = px * cols * 16 / at.width;
            const uint8_t v = WorldGrid[(texelY / 16) * GridSide + texelX / 16];
            uint8_t colour = Black;
            if (v != EmptyCellValue && v < tileCount)
                colour = sampled ? tileSheetBuffer[v * 256 + (texelY % 16) * 16 + texelX % 16] : tileAverage[v];
            line[px] = colour;
        }
    }
    // The view's rectangle, as much of it as lies in the level.
    const int lastColumn = std::min(viewX + WindowColumns, cols), lastRow = std::min(viewY + WindowRows, rows);
    DrawBox(int16_t(at.x + viewX * at.width / cols), int16_t(at.y + viewY * at.height / rows),
            int16_t(at.x + lastColumn * at.width / cols - 1), int16_t(at.y + lastRow * at.height / rows - 1), White);
}

namespace {

void OverviewClick() {
    pickedX = int16_t(mouseX);
    pickedY = int16_t(mouseY);
    overviewPicked = true;
    overviewDone = true;
}

void OverviewBack() {
    overviewDone = true;
}

constexpr KeyBinding OverviewKeys[] = {
    {KeyEscape, 0, OverviewBack},
    {KeyTab, 0, OverviewBack},
    {KeyO, 0, OverviewBack},
};

// The view centred on the cell at a pixel of the overview, within its bounds.
void ViewOnPicked() {
    const int cols = maxCol + 1, rows = maxRow + 1;
    const OverviewPlace at = OverviewPlaceOf(maxCol, maxRow);
    const int column = std::clamp((pickedX - at.x) * cols / at.width, 0, cols - 1);
    const int row = std::clamp((pickedY - at.y) * rows / at.height, 0, rows - 1);
    viewX = int16_t(column - WindowColumns / 2);
    viewY = int16_t(row - WindowRows / 2);
    ClampView();
}

}  // namespace

OverviewPlace OverviewPlaceOf(int16_t columns, int16_t rows) {
    const int cols = columns + 1, rowCount = rows + 1;
    int width, height;
    const int perCell = std::min({OverviewRoomX / cols, OverviewRoomY / rowCount, CellPixels});
    if (perCell >= 1) {
        width = cols * perCell;
        height = rowCount * perCell;
    } else if (OverviewRoomX * rowCount < OverviewRoomY * cols) {   // the width is the bound
        width = OverviewRoomX;
        height = std::max(1, rowCount * OverviewRoomX / cols);
    } else {
        height = OverviewRoomY;
        width = std::max(1, cols * OverviewRoomY / rowCount);
    }
    return {int16_t((WindowRight + 1 - width) / 2), int16_t((WindowBottom + 1 - height) / 2), int16_t(width),
            int16_t(height)};
}

void OverviewAction() {
    if (!worldLoaded) return;
    HideBrushPreview();
    MouseHide();
    DrawOverview();
    ShowFrame();
    overviewDone = false;
    overviewPicked = false;
    DisableAllButtons();
    const int16_t region = AddRegionButton(0, 0, WindowRight, WindowBottom, OverviewClick);
    MouseShow();
    PollButtonsUntil(overviewDone, OverviewKeys);
    FreeButton(region);
    EnableAllButtons();
    WaitForMouseRelease();
    MouseHide();
    if (overviewPicked && !CloseRequested()) {
        ViewOnPicked();
        if (pickerMode) {
            pickerMode = false;
            DrawButton(tilesButton, false);
        }
    }
    RedrawWorldView();
    MouseShow();
}

//-----------------------------------------------------------------------------
// [Size box]
//-----------------------------------------------------------------------------
namespace {

// The box and its parts. Each field has a sunken frame, a blue outline while it takes the
// typing, arrow buttons beside it and the count of columns or rows after them.
constexpr int16_t SizeBoxX1 = 40, SizeBoxY1 = 40, SizeBoxX2 = 279, SizeBoxY2 = 151;
constexpr int16_t LabelX = 46, FieldX1 = 100, FieldX2 = 128, CountX = 166;
constexpr int16_t FieldY[2] = {58, 78};   // the top of each field's frame (13 pixels high)
constexpr int16_t DownArrowX = 132, UpArrowX = 146;
constexpr int16_t HintY = 101;
constexpr int16_t OkX = 100, CancelX = 166, ButtonsY = 128;

struct SizeField {
    std::string_view label;
    std::string_view one, many;   // the count's word
};
constexpr SizeField SizeFields[2] = {
    {"Width", "column", "columns"},
    {"Height", "row", "rows"},
};

int16_t sizeValue[2];   // the two numbers shown
int focusField;         // the field typing goes to
bool typingFresh;       // the next digit starts a new number in the field
bool sizeDone;          // ends the box's loop
bool sizeAccepted;      // OK ended it

void DrawField(int k) {
    const int16_t y = FieldY[k];
    DrawBox(int16_t(FieldX1 - 1), int16_t(y - 1), int16_t(FieldX2 + 1), int16_t(y + 13), k == focusField ? Blue : LightGrey);
    FillBox(int16_t(FieldX1 + 1), int16_t(y + 1), int16_t(FieldX2 - 1), int16_t(y + 11), LightGrey);
    SetTextBackground(0);
    SelectFont(8);
    const std::string number = std::to_string(sizeValue[k]);
    DrawText(int16_t(FieldX2 - 2 - 8 * int(number.size())), int16_t(y + 3), number, White);
    FillBox(CountX, int16_t(y + 3), int16_t(SizeBoxX2 - 4), int16_t(y + 10), LightGrey);
    const int count = sizeValue[k] + 1;
    const std::string counted = std::to_string(count) + " " + std::string(count == 1 ? SizeFields[k].one : SizeFields[k].many);
    DrawText(CountX, int16_t(y + 3), counted, Black);
}

void RedrawFields() {
    MouseHide();
    DrawField(0);
    DrawField(1);
    MouseShow();
}

void Step(int k, int delta) {
    sizeValue[k] = int16_t(std::clamp(sizeValue[k] + delta, int(LowestSize), int(HighestSize)));
    focusField = k;
    typingFresh = true;
    RedrawFields();
}

void WidthDown() { Step(0, -1); }
void WidthUp() { Step(0, +1); }
void HeightDown() { Step(1, -1); }
void HeightUp() { Step(1, +1); }
void FocusWidth() {
    if (focusField == 0) return;
    focusField = 0;
    typingFresh = true;
    RedrawFields();
}
void FocusHeight() {
    if (focusField == 1) return;
    focusField = 1;
    typingFresh = true;
    RedrawFields();
}
void NextField() {
    focusField = 1 - focusField;
    typingFresh = true;
    RedrawFields();
}
void FocusedDown() { Step(focusField, -1); }
void FocusedUp() { Step(focusField, +1); }

// A digit key: a fresh field starts over with it, else it joins the number while that
// stays within the range.
void Digit() {
    const uint16_t code = currentKey.key;
    const int digit = code == 0x0B ? 0 : code - 0x01;   // 1..9 are 0x02..0x0A, 0 is 0x0B
    int16_t& value = sizeValue[focusField];
    const int joined = typingFresh ? digit : value * 10 + digit;
    if (joined > HighestSize) return;
    value = int16_t(joined);
    typingFresh = false;
    RedrawFields();
}

void TakeBackDigit() {
    sizeValue[focusField] = int16_t(sizeValue[focusField] / 10);
    typingFresh = false;
    RedrawFields();
}

void SizeOk() {
    sizeAccepted = true;
    sizeDone = true;
}
void SizeCancel() {
    sizeDone = true;
}

constexpr KeyBinding SizeKeys[] = {
    {0x02, 0, Digit}, {0x03, 0, Digit}, {0x04, 0, Digit}, {0x05, 0, Digit}, {0x06, 0, Digit},
    {0x07, 0, Digit}, {0x08, 0, Digit}, {0x09, 0, Digit}, {0x0A, 0, Digit}, {0x0B, 0, Digit},
    {KeyBackspace, 0, TakeBackDigit},
    {KeyTab, 0, NextField},           {KeyTab, ShiftHeld, NextField},
    {KeyUp, 0, FocusedUp},            {KeyDown, 0, FocusedDown},
    {KeyEnter, 0, SizeOk},            {KeyEscape, 0, SizeCancel},
};
static_assert(std::size(SizeKeys) == 17, "ten digits, Backspace, Tab both ways, Up, Down, Enter, Escape");

constexpr ButtonLayout SizeButtons[] = {
    {"\x1f", DownArrowX, FieldY[0], 0, 0, WidthDown, true},
    {"\x1e", UpArrowX, FieldY[0], 0, 0, WidthUp, true},
    {"\x1f", DownArrowX, FieldY[1], 0, 0, HeightDown, true},
    {"\x1e", UpArrowX, FieldY[1], 0, 0, HeightUp, true},
    {"", FieldX1, FieldY[0], FieldX2, int16_t(FieldY[0] + 12), FocusWidth},
    {"", FieldX1, FieldY[1], FieldX2, int16_t(FieldY[1] + 12), FocusHeight},
    {"  OK  ", OkX, ButtonsY, 0, 0, SizeOk},
    {"Cancel", CancelX, ButtonsY, 0, 0, SizeCancel},
};
static_assert(std::size(SizeButtons) == 8, "two arrows a field, the two fields, OK and Cancel");

void DrawSizeBox(std::string_view title) {
    FillBox(SizeBoxX1, SizeBoxY1, SizeBoxX2, SizeBoxY2, LightGrey);
    SelectFont(8);
    DrawTextBox(int16_t(SizeBoxX1 + 2), int16_t(SizeBoxY1 + 2), int16_t(SizeBoxX2 - 2), int16_t(SizeBoxY1 + 15), Red,
                White, title);
    DrawBevel(SizeBoxX1, SizeBoxY1, SizeBoxX2, SizeBoxY2, true);
    DrawBevel(int16_t(SizeBoxX1 + 1), int16_t(SizeBoxY1 + 1), int16_t(SizeBoxX2 - 1), int16_t(SizeBoxY2 - 1), true);
    SetTextBackground(0);
    for (int k = 0; k < 2; ++k) {
        DrawText(LabelX, int16_t(FieldY[k] + 3), SizeFields[k].label, Black);
        DrawBevel(FieldX1, FieldY[k], FieldX2, int16_t(FieldY[k] + 12), false);
        DrawField(k);
    }
    DrawText(LabelX, HintY, "Highest column, row:", Black);
    DrawText(LabelX, int16_t(HintY + 10), "0 to 240, as levelgen asks", Black);
}

}  // namespace

bool AskLevelSize(std::string_view title, int16_t& columns, int16_t& rows) {
    sizeValue[0] = int16_t(std::clamp(columns, LowestSize, HighestSize));
    sizeValue[1] = int16_t(std::clamp(rows, LowestSize, HighestSize));
    focusField = 0;
    typingFresh = true;
    sizeDone = false;
    sizeAccepted = false;
    ScreenBlock* covered = NewScreenBlock(uint16_t(SizeBoxX2 - SizeBoxX1 + 1), uint16_t(SizeBoxY2 - SizeBoxY1 + 1));
    GetScreenBlock(covered, SizeBoxX1, SizeBoxY1);
    const uint8_t callerCorner = GetButtonCornerColour();
    SetButtonCornerColour(LightGrey);
    DisableAllButtons();
    HideAllButtons();
    MouseHide();
    DrawSizeBox(title);
    int16_t buttons[std::size(SizeButtons)];
    for (size_t k = 0; k < std::size(SizeButtons); ++k) buttons[k] = AddLayoutButton(SizeButtons[k], Black);
    MouseShow();
    PollButtonsUntil(sizeDone, SizeKeys);

    for (const int16_t index : buttons) FreeButton(index);
    MouseHide();
    EnableAllButtons();
    PutScreenBlock(covered, SizeBoxX1, SizeBoxY1);
    FreeScreenBlock(covered);
    ShowAllButtons();
    MouseShow();
    SetButtonCornerColour(callerCorner);
    const bool accepted = sizeDone && sizeAccepted && !CloseRequested();
    if (accepted) {
        columns = sizeValue[0];
        rows = sizeValue[1];
    }
    return accepted;
}

//-----------------------------------------------------------------------------
// [New and resize]
//-----------------------------------------------------------------------------
void NewWorldAction() {
    CancelFillAction();
    if (!MayPutWorldAway()) return;
    int16_t columns = worldLoaded ? maxCol : int16_t(WindowColumns - 1);
    int16_t rows = worldLoaded ? maxRow : int16_t(WindowRows - 1);
    if (!AskLevelSize("New World", columns, rows)) return;
    const std::string problem = NewWorldOf(columns, rows);
    if (!problem.empty()) {
        MessageBox(problem);
        return;
    }
    MouseHide();
    RedrawWorldView();
    MouseShow();
}

void ResizeWorld(int16_t columns, int16_t rows) {
    if (columns == maxCol && rows == maxRow) return;
    const int16_t oldColumns = maxCol, oldRows = maxRow;
    CloseStep();
    ChangeLevelSize(columns, rows);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            if (c > oldColumns || r > oldRows) ChangeCell(r * GridSide + c, EmptyCellValue);
    ChangeObjectsWithinStep(ObjectsWithinResize(WorldObjects, oldColumns, oldRows, columns, rows));
    CloseStep();
    ClampView();
}

void ResizeWorldAction() {
    if (!worldLoaded) return;
    CancelFillAction();
    int16_t columns = maxCol, rows = maxRow;
    if (!AskLevelSize("Resize World", columns, rows)) return;
    ResizeWorld(columns, rows);
    MouseHide();
    RedrawWorldView();
    MouseShow();
}

//-----------------------------------------------------------------------------
// [Key help]
//-----------------------------------------------------------------------------
namespace {

// One line a key or mouse action; the README and the manual page list the same.
constexpr KeyHelpLine KeyHelpLines[] = {
    {"Left click", "stamp; drag to paint"},
    {"Right drag", "take a block into the brush"},
    {"Shift+drag", "cover a rectangle with it"},
    {"F, click", "fill an area with the brush"},
    {"E", "eraser: one empty cell"},
    {"T", "tile picker on and off"},
    {"Tab, O", "overview of the whole level"},
    {"Arrows", "scroll; with Shift, by ten"},
    {"PgUp, PgDn", "scroll a window up or down"},
    {"Wheel", "scroll; with Shift across"},
    {"Ctrl+Z", "undo"},
    {"Ctrl+Y", "redo (also Ctrl+Shift+Z)"},
    {"Ctrl+S", "save under the world's name"},
    {"Ctrl+O", "load a world"},
    {"Ctrl+N", "new world"},
    {"Ctrl+R", "resize the world"},
    {"P", "objects mode on and off"},
    {"R, Shift+R", "turn a ship (objects mode)"},
    {"B, G", "behaviour, goal (objects)"},
    {"F5", "play the world in the game"},
    {"F1", "the list of keys"},
};
static_assert(std::size(KeyHelpLines) == 21, "the mouse, the tools, scrolling, history, files, objects, play, help");

constexpr int16_t HelpX1 = 4, HelpY1 = 0, HelpX2 = 315, HelpY2 = 199;
constexpr int16_t HelpTextX = HelpX1 + 4, HelpTextY = HelpY1 + 19;
constexpr int HelpRows = int(std::size(KeyHelpLines)) + 1;   // the lines and the closing hint
constexpr int16_t HelpLineSpacing = HelpRows * 9 <= HelpY2 - 4 - HelpTextY ? 9 : 8;
static_assert(HelpRows * HelpLineSpacing <= HelpY2 - 4 - HelpTextY + 1, "the lines and the closing hint fit the box");

constexpr bool LinesFit() {
    for (const KeyHelpLine& line : KeyHelpLines)
        if (line.keys.size() >= size_t(KeyHelpKeyChars) || KeyHelpKeyChars + line.does.size() > size_t(KeyHelpLineChars))
            return false;
    return true;
}
static_assert(LinesFit(), "each line fits its columns");
static_assert(HelpTextX + 8 * KeyHelpLineChars <= HelpX2 - 2, "a whole line fits the box");

bool helpDone;   // ends the box's loop
void HelpClose() {
    helpDone = true;
}
constexpr KeyBinding HelpKeys[] = {
    {AnyOtherKey, 0, HelpClose},
};

}  // namespace

const std::span<const KeyHelpLine> KeyHelp = KeyHelpLines;

void KeyHelpAction() {
    CancelFillAction();
    ScreenBlock* covered = NewScreenBlock(uint16_t(HelpX2 - HelpX1 + 1), uint16_t(HelpY2 - HelpY1 + 1));
    GetScreenBlock(covered, HelpX1, HelpY1);
    DisableAllButtons();
    HideAllButtons();
    MouseHide();
    FillBox(HelpX1, HelpY1, HelpX2, HelpY2, LightGrey);
    SelectFont(8);
    DrawTextBox(int16_t(HelpX1 + 2), int16_t(HelpY1 + 2), int16_t(HelpX2 - 2), int16_t(HelpY1 + 15), Red, White,
                "Keys and mouse");
    DrawBevel(HelpX1, HelpY1, HelpX2, HelpY2, true);
    DrawBevel(int16_t(HelpX1 + 1), int16_t(HelpY1 + 1), int16_t(HelpX2 - 1), int16_t(HelpY2 - 1), true);
    SetTextBackground(0);
    int16_t y = HelpTextY;
    for (const KeyHelpLine& line : KeyHelpLines) {
        DrawText(HelpTextX, y, line.keys, Blue);
        DrawText(int16_t(HelpTextX + 8 * KeyHelpKeyChars), y, line.does, Black);
        y = int16_t(y + HelpLineSpacing);
    }
    DrawText(HelpTextX, y, "Any key or click closes this.", DarkGrey);
    helpDone = false;
    const int16_t region = AddRegionButton(0, 0, 319, 199, HelpClose);
    MouseShow();
    PollButtonsUntil(helpDone, HelpKeys);
    FreeButton(region);
    WaitForMouseRelease();
    MouseHide();
    EnableAllButtons();
    PutScreenBlock(covered, HelpX1, HelpY1);
    FreeScreenBlock(covered);
    ShowAllButtons();
    MouseShow();
}
