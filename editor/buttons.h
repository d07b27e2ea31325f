// editor/buttons.h -- the button toolkit: labelled push buttons and invisible regions in a
// pool handed over by the program, drawn straight to the screen and polled with the mouse.
//
// A screen of the editor is a modal loop: it adds its buttons and calls PollButtons until
// one of their actions sets the screen's own done flag (PollButtonsUntil does exactly
// that). A screen opened from inside an action disables and hides the buttons beneath it
// with the nested counters and gives them back when it closes.
//
// Buttons are known by their index in the pool; the lowest free index is always taken
// first. Indexes passed in are not checked against the pool size.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "editor/keys.h"

// A button's action: no arguments, no result; it talks to the program through globals.
using ButtonAction = void (*)();

// styleFlags bits. Text buttons have none, regions all three.
constexpr uint16_t NoFrame = 1;           // no background fill, no bevels, no corner pixels
constexpr uint16_t NoLabel = 2;           // the label is not drawn
constexpr uint16_t NoPressFeedback = 4;   // no pressed drawing and no wait for release
constexpr uint16_t RepeatWhileHeld = 8;   // held down over it, the button acts again and again

// One pool entry.
struct Button {
    uint8_t labelLength;      // characters of label in use, 0..10
    char label[10];           // the label, trailing blanks removed, first 10 characters kept
    uint16_t styleFlags;      // NoFrame | NoLabel | NoPressFeedback
    uint8_t labelFontHeight;  // ROM font of the label: 8, 14 or 16; 0 for a region
    int16_t x1, y1, x2, y2;   // rectangle in screen pixels, both corners inclusive
    int16_t textOffset;       // extra pixels from the left inner margin to the label
    ButtonAction action;      // called when the button is clicked
    uint8_t disableCount;     // 0: reacts to the mouse; more: nested disables
    uint8_t hideCount;        // 0: drawn; more: nested hides
    uint8_t textColour;       // palette index of the label; 0 for a region
    uint8_t occupied;         // 1: the entry holds a button; 0: free
};

extern bool buttonsReady;      // InitButtons has been called
extern int16_t buttonCount;    // entries in the pool
extern Button* buttonPool;     // the program's pool
extern uint8_t cornerColour;   // colour of the four corner pixels of framed buttons

// Takes over the pool of count entries, frees them all, and sets the corner colour to 7.
void InitButtons(int16_t count, Button* pool);

// A push button with its top-left corner at (x, y), sized from the whole label (trailing
// blanks become equal margins on both sides of the text), drawn raised with the cursor
// hidden. Returns its index. With the pool full the program returns to text mode, says
// "Not enough buttons available!  Recompile and try again." and ends with exit code 0.
// Before InitButtons nothing is added and -1 is returned.
int16_t AddTextButton(std::string_view label, uint8_t labelFontHeight, uint8_t textColour,
                      int16_t x, int16_t y, ButtonAction action);

// An invisible region over (x1, y1)-(x2, y2): it acts as soon as a mouse button goes down
// over it and again on every poll while the button stays down. Nothing is drawn. Pool
// full and before InitButtons: as AddTextButton.
int16_t AddRegionButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ButtonAction action);

// One row of a screen's button table: a text button by its label and top-left corner, or,
// with an empty label, a region by its whole rectangle.
struct ButtonLayout {
    std::string_view label;   // "" for a region
    int16_t x1, y1, x2, y2;   // x2, y2 only for a region; text buttons size themselves
    ButtonAction action;      // nullptr: the press is shown and nothing else happens
    bool repeats = false;     // a text button that repeats while held (RepeatWhileHeld)
};

// Adds the row's button (text in the 8-pixel font and textColour) and returns its index.
int16_t AddLayoutButton(const ButtonLayout& row, uint8_t textColour);

// Draws the button raised or pressed (nothing when hidden or before InitButtons): grey
// fill, the label (one pixel right and down while pressed), two nested bevels, the four
// corner pixels in cornerColour. The caller hides the mouse cursor around it.
void DrawButton(int16_t index, bool pressed);

// Press feedback (drawn pressed, wait until every mouse button is up, drawn raised),
// then the action if the pointer is over the button. A region acts at once. The wait
// ends early on a close request, and then no action runs. A button with RepeatWhileHeld
// held over itself acts after RepeatDelayTicks and then every RepeatTicks (BIOS timer
// ticks), as a held key repeats; after such repeats the release adds no action.
void PressButton(int16_t index);
constexpr uint32_t RepeatDelayTicks = 9;   // about half a second
constexpr uint32_t RepeatTicks = 2;        // about nine a second

// When a mouse button is down: PressButton for the lowest enabled button under the
// pointer (hidden but enabled buttons count). Returns at once otherwise.
void PollButtons();

// PollButtons calls so far: a region action called on two polls in a row was held down
// in between.
extern uint32_t buttonPolls;

// One key of a screen: the key (keys.h) with exactly these Shift and Ctrl held, and the
// action it runs. AnyOtherKey matches every press the rows before it did not, whatever
// is held; the press being handled is in currentKey.
struct KeyBinding {
    uint16_t key;
    uint8_t modifiers;
    ButtonAction action;
};
constexpr uint16_t AnyOtherKey = 0;
extern KeyPress currentKey;

// A screen's modal loop: WaitForInterrupt(), the key presses that came (each runs the
// action of its row in keys; presses no row takes are dropped), then PollButtons(),
// until done is set or CloseRequested() (window close, Ctrl+C, headless tick limit).
// Every modal loop of the editor (main screen, file dialog, message box) uses this.
// everyPass, when given, runs at the end of every pass (the main screen follows the
// pointer with it).
void PollButtonsUntil(const bool& done, std::span<const KeyBinding> keys = {}, ButtonAction everyPass = nullptr);

// Marks the entry free; the screen is not touched.
void FreeButton(int16_t index);

// Marks every entry free (only after InitButtons).
void FreeAllButtons();

// Lowest free index, or -1 when the pool is full or not yet handed over.
int16_t FindFreeButton();

// Add 1 to / take 1 from (never below 0) the disable count of every button in use.
void DisableAllButtons();
void EnableAllButtons();

// Add 1 to / take 1 from (never below 0) the hide count of every button in use. Nothing
// is redrawn.
void HideAllButtons();
void ShowAllButtons();

void SetButtonCornerColour(uint8_t colour);
uint8_t GetButtonCornerColour();
