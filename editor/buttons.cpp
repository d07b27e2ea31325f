// editor/buttons.cpp -- the button toolkit: a pool of push buttons and regions, drawn
// straight to the screen, found under the pointer when a mouse button goes down.
//
// Sections: [State] [Adding] [Drawing] [Polling and pressing] [Freeing] [Counters]
#include "editor/buttons.h"

#include <cassert>

#include "gfx/mouse.h"
#include "gfx/screen.h"
#include "gfx/text.h"
#include "platform/pc/console.h"
#include "platform/pc/machine.h"
#include "platform/pc/runtime.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
bool buttonsReady;
int16_t buttonCount;
Button* buttonPool;
uint8_t cornerColour;
uint32_t buttonPolls;
KeyPress currentKey;

namespace {
constexpr uint8_t FaceColour = 7;        // light grey fill of a framed button
constexpr int LabelCharacters = 10;      // characters of a label that are kept
constexpr int CharacterWidth = 8;        // every ROM font is 8 pixels wide
constexpr const char* PoolFullMessage = "Not enough buttons available!  Recompile and try again.";

// The pool is full: back to text mode, the message, and the end of the program.
[[noreturn]] void NoButtonLeft() {
    SetTextMode();
    ConsoleWriteLine(PoolFullMessage);
    Halt(0);
}

// The lowest free entry, or the end of the program when there is none.
int16_t TakeFreeButton() {
    const int16_t index = FindFreeButton();
    if (index < 0) NoButtonLeft();
    return index;
}

// The pointer is over the button. The corners are compared on 32-bit values, so the
// unsigned pointer coordinates and negative corners compare as numbers.
bool PointerOver(const Button& button) {
    const int32_t x = mouseX, y = mouseY;
    return int32_t(button.x1) <= x && x <= int32_t(button.x2) && int32_t(button.y1) <= y &&
           y <= int32_t(button.y2);
}
}  // namespace

void InitButtons(int16_t count, Button* pool) {
    assert((count == 0 || pool != nullptr) && "InitButtons: a pool is required");
    buttonPool = pool;
    buttonCount = count;
    buttonsReady = true;
    cornerColour = 7;
    FreeAllButtons();
}

//-----------------------------------------------------------------------------
// [Adding]
//-----------------------------------------------------------------------------
int16_t AddTextButton(std::string_view label, uint8_t labelFontHeight, uint8_t textColour,
                      int16_t x, int16_t y, ButtonAction action) {
    if (!buttonsReady) return -1;
    // Trailing blanks are cut off and become equal margins on both sides of the text.
    size_t kept = label.size();
    while (kept > 0 && label[kept - 1] == ' ') --kept;
    const int32_t length = int32_t(label.size());
    const int32_t trailing = length - int32_t(kept);
    const int16_t index = TakeFreeButton();
    Button& b = buttonPool[index];
    b.textOffset = int16_t(4 * trailing);
    b.labelLength = uint8_t(kept < LabelCharacters ? kept : LabelCharacters);
    for (int i = 0; i < LabelCharacters; ++i) b.label[i] = i < b.labelLength ? label[size_t(i)] : ' ';
    b.styleFlags = 0;
    b.labelFontHeight = labelFontHeight;
    b.textColour = textColour;
    b.x1 = x;
    b.y1 = y;
    b.x2 = int16_t(x + CharacterWidth * (length - trailing) + 2 * b.textOffset + 5);
    b.y2 = int16_t(y + labelFontHeight + 4);
    b.action = action;
    b.disableCount = 0;
    b.occupied = 1;
    b.hideCount = 0;
    MouseHide();
    DrawButton(index, false);
    MouseShow();
    return index;
}

int16_t AddRegionButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ButtonAction action) {
    if (!buttonsReady) return -1;
    const int16_t index = TakeFreeButton();
    Button& b = buttonPool[index];
    b = Button{};
    b.styleFlags = NoFrame | NoLabel | NoPressFeedback;
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
    b.action = action;
    b.occupied = 1;
    return index;
}

int16_t AddLayoutButton(const ButtonLayout& row, uint8_t textColour) {
    if (row.label.empty()) return AddRegionButton(row.x1, row.y1, row.x2, row.y2, row.action);
    const int16_t index = AddTextButton(row.label, 8, textColour, row.x1, row.y1, row.action);
    if (row.repeats && index >= 0) buttonPool[index].styleFlags |= RepeatWhileHeld;
    return index;
}

//-----------------------------------------------------------------------------
// [Drawing]
//-----------------------------------------------------------------------------
void DrawButton(int16_t index, bool pressed) {
    if (!buttonsReady) return;
    const Button& b = buttonPool[index];
    if (b.hideCount > 0) return;
    const bool framed = (b.styleFlags & NoFrame) == 0;
    if (framed) FillBox(b.x1, b.y1, b.x2, b.y2, FaceColour);
    if ((b.styleFlags & NoLabel) == 0) {
        const int16_t shift = pressed ? 1 : 0;
        SetTextBackground(0);
        SelectFont(b.labelFontHeight);
        DrawText(int16_t(b.x1 + 3 + b.textOffset + shift), int16_t(b.y1 + 3 + shift),
                 std::string_view(b.label, b.labelLength), b.textColour);
    }
    if (!framed) return;
    DrawBevel(b.x1, b.y1, b.x2, b.y2, !pressed);
    DrawBevel(int16_t(b.x1 + 1), int16_t(b.y1 + 1), int16_t(b.x2 - 1), int16_t(b.y2 - 1), !pressed);
    PutPixel(b.x1, b.y1, cornerColour);
    PutPixel(b.x2, b.y2, cornerColour);
    PutPixel(b.x1, b.y2, cornerColour);
    PutPixel(b.x2, b.y1, cornerColour);
}

//-----------------------------------------------------------------------------
// [Polling and pressing]
//-----------------------------------------------------------------------------
namespace {
constexpr uint32_t BiosTicksPerDay = 0x1800B0;   // the BIOS tick count goes back to 0 at midnight

// BIOS timer ticks from `since` to now.
uint32_t TicksSince(uint32_t since) {
    const uint32_t now = BiosTickCount();
    return now >= since ? now - since : now + BiosTicksPerDay - since;
}

// The wait for the release of a pressed button; with RepeatWhileHeld the action runs while
// the button is held over itself. Returns whether it ran.
bool WaitForRelease(const Button& b) {
    const bool repeats = (b.styleFlags & RepeatWhileHeld) != 0 && b.action != nullptr;
    const uint32_t pressedAt = BiosTickCount();
    uint32_t due = RepeatDelayTicks;   // ticks after the press of the next repeat
    bool acted = false;
    while (mouseButtons != 0 && !CloseRequested()) {
        WaitForInterrupt();
        if (!repeats || mouseButtons == 0 || TicksSince(pressedAt) < due) continue;
        if (PointerOver(b)) {
            b.action();
            acted = true;
        }
        due = TicksSince(pressedAt) + RepeatTicks;
    }
    return acted;
}
}  // namespace

void PressButton(int16_t index) {
    if (!buttonsReady) return;
    if ((buttonPool[index].styleFlags & NoPressFeedback) == 0) {
        MouseHide();
        DrawButton(index, true);
        MouseShow();
        const bool repeated = WaitForRelease(buttonPool[index]);
        MouseHide();
        DrawButton(index, false);
        MouseShow();
        // A close request ended the wait: the click is not finished, so it does nothing.
        if (CloseRequested() || repeated) return;
    }
    const Button& b = buttonPool[index];
    if (PointerOver(b) && b.action != nullptr) b.action();
}

void PollButtons() {
    ++buttonPolls;
    if (!buttonsReady || mouseButtons == 0) return;
    for (int16_t i = 0; i < buttonCount; ++i) {
        const Button& b = buttonPool[i];
        if (b.occupied == 0 || b.disableCount > 0) continue;
        if (PointerOver(b)) {
            PressButton(i);
            return;
        }
    }
}

namespace {
// The row of keys that takes the press, or nullptr.
const KeyBinding* BindingOf(std::span<const KeyBinding> keys, const KeyPress& press) {
    for (const KeyBinding& k : keys) {
        if (k.key == AnyOtherKey || (k.key == press.key && k.modifiers == press.modifiers)) return &k;
    }
    return nullptr;
}
}  // namespace

void PollButtonsUntil(const bool& done, std::span<const KeyBinding> keys, ButtonAction everyPass) {
    while (!done && !CloseRequested()) {
        WaitForInterrupt();
        KeyPress press{};
        while (!done && !CloseRequested() && TakeKeyPress(press)) {
            const KeyBinding* binding = BindingOf(keys, press);
            if (binding == nullptr || binding->action == nullptr) continue;
            currentKey = press;
            binding->action();
        }
        if (done) break;
        PollButtons();
        if (everyPass != nullptr && !done) everyPass();
    }
}

//-----------------------------------------------------------------------------
// [Freeing]
//-----------------------------------------------------------------------------
void FreeButton(int16_t index) {
    if (!buttonsReady) return;
    buttonPool[index].occupied = 0;
}

void FreeAllButtons() {
    if (!buttonsReady) return;
    for (int16_t i = 0; i < buttonCount; ++i) buttonPool[i].occupied = 0;
}

int16_t FindFreeButton() {
    for (int16_t i = 0; i < buttonCount; ++i)
        if (buttonPool[i].occupied == 0) return i;
    return -1;
}

//-----------------------------------------------------------------------------
// [Counters]
//-----------------------------------------------------------------------------
void DisableAllButtons() {
    for (int16_t i = 0; i < buttonCount; ++i)
        if (buttonPool[i].occupied != 0) buttonPool[i].disableCount = uint8_t(buttonPool[i].disableCount + 1);
}

void EnableAllButtons() {
    for (int16_t i = 0; i < buttonCount; ++i)
        if (buttonPool[i].occupied != 0 && buttonPool[i].disableCount > 0) --buttonPool[i].disableCount;
}

void HideAllButtons() {
    for (int16_t i = 0; i < buttonCount; ++i)
        if (buttonPool[i].occupied != 0) buttonPool[i].hideCount = uint8_t(buttonPool[i].hideCount + 1);
}

void ShowAllButtons() {
    for (int16_t i = 0; i < buttonCount; ++i)
        if (buttonPool[i].occupied != 0 && buttonPool[i].hideCount > 0) --buttonPool[i].hideCount;
}

void SetButtonCornerColour(uint8_t colour) {
    cornerColour = colour;
}

uint8_t GetButtonCornerColour() {
    return cornerColour;
}
