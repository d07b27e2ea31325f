// editor/pointer.cpp -- the brush outline under the pointer and the pointer's cell in the
// window's title.
#include "editor/pointer.h"

#include <string>

#include "editor/buttons.h"
#include "editor/world.h"
#include "game/services/ini.h"
#include "gfx/mouse.h"
#include "gfx/screen.h"

bool brushPreviewOn = true;

namespace {
constexpr int16_t WindowRight = WindowColumns * CellPixels - 1;   // 255
constexpr int16_t WindowBottom = WindowRows * CellPixels - 1;     // 191

// The outline as drawn: its pixel rectangle, and the window redraw it was drawn after.
bool outlineDrawn;
int16_t outlineX1, outlineY1, outlineX2, outlineY2;
uint32_t outlineRedraw;

// The main screen is live: its buttons react (a dialog or a box disables them all).
bool MainScreenLive() {
    return buttonsReady && tilesButton >= 0 && tilesButton < buttonCount && buttonPool[tilesButton].occupied != 0 &&
           buttonPool[tilesButton].disableCount == 0;
}

bool PointerOverMap() {
    return mouseX <= uint16_t(WindowRight) && mouseY <= uint16_t(WindowBottom);
}

void DrawOutline() {
    DrawBoxWith(outlineX1, outlineY1, outlineX2, outlineY2, BrushPreviewColour, XorPixel);
}

// Where the outline belongs now: false when it belongs nowhere.
bool OutlineWanted(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2) {
    if (!brushPreviewOn || !worldLoaded || pickerMode || brushWidth < 1 || brushHeight < 1) return false;
    if (!MainScreenLive() || !PointerOverMap()) return false;
    const int i = mouseX / CellPixels, j = mouseY / CellPixels;
    // The cells a stamp changes, as far as the window shows them and the grid holds them.
    int lastI = i + brushWidth - 1, lastJ = j + brushHeight - 1;
    if (lastI > WindowColumns - 1) lastI = WindowColumns - 1;
    if (lastJ > WindowRows - 1) lastJ = WindowRows - 1;
    if (viewX + lastI > GridSide - 1) lastI = GridSide - 1 - viewX;
    if (viewY + lastJ > GridSide - 1) lastJ = GridSide - 1 - viewY;
    if (lastI < i || lastJ < j) return false;
    x1 = int16_t(i * CellPixels);
    y1 = int16_t(j * CellPixels);
    x2 = int16_t(lastI * CellPixels + CellPixels - 1);
    y2 = int16_t(lastJ * CellPixels + CellPixels - 1);
    return true;
}

bool SettingSaysOff(std::string value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    for (char& c : value)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return value == "OFF" || value == "NO" || value == "FALSE" || value == "0";
}
}  // namespace

void LoadPointerSettings() {
    IniPair preview{"BrushPreview", ""};
    brushPreviewOn = true;
    if (ReadIniSection("VEKTRO.INI", "Editor", 1, &preview) != 0) return;
    brushPreviewOn = !SettingSaysOff(preview.value);
}

void HideBrushPreview() {
    if (!outlineDrawn) return;
    outlineDrawn = false;
    if (outlineRedraw != worldViewRedraws) return;   // the redraw took it away already
    MouseHide();
    DrawOutline();
    MouseShow();
}

void FollowPointer() {
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const bool wanted = OutlineWanted(x1, y1, x2, y2);
    const bool current = outlineDrawn && outlineRedraw == worldViewRedraws;
    const bool same = current && x1 == outlineX1 && y1 == outlineY1 && x2 == outlineX2 && y2 == outlineY2;
    if (!(wanted && same)) {
        HideBrushPreview();
        if (wanted) {
            outlineX1 = x1;
            outlineY1 = y1;
            outlineX2 = x2;
            outlineY2 = y2;
            outlineRedraw = worldViewRedraws;
            outlineDrawn = true;
            MouseHide();
            DrawOutline();
            MouseShow();
        }
    }
    UpdateWindowTitle();
}

std::string PointerTitleText() {
    if (!worldLoaded || pickerMode || !MainScreenLive() || !PointerOverMap()) return "";
    const int column = viewX + mouseX / CellPixels, row = viewY + mouseY / CellPixels;
    std::string text = " \u2014 " + std::to_string(column) + ", " + std::to_string(row) + ": ";
    if (column > maxCol || row > maxRow) return text + "outside the level";
    const uint8_t value = WorldGrid[row * GridSide + column];
    if (value == EmptyCellValue) return text + "empty";
    text += "tile " + std::to_string(value);
    if (value >= tileCount) text += ", not in the sheet";
    return text;
}
