// editor/keys.h -- the editor's keyboard and the mouse wheel as key presses.
//
// The editor hooks interrupt 9 and chains to the handler it found there (the BIOS, which
// keeps the shift bytes of 0040:0017), so every key pressed is queued with the Shift and
// Ctrl held at that moment, repeats of a held key included; the modifier keys themselves
// are not queued. The mouse wheel's notches join the queue as keys of their own, one
// press per notch. The screens read the queue between two looks at the mouse (PollButtonsUntil).
#pragma once
#include <cstdint>

// A key as the screens bind it: a scan code set 1 make code (1..127, the grey keys as their
// keypad twins), or one of the wheel keys.
struct KeyPress {
    uint16_t key;        // make code or wheel key
    uint8_t modifiers;   // ShiftHeld and CtrlHeld
};

constexpr uint8_t ShiftHeld = 1;   // either Shift key
constexpr uint8_t CtrlHeld = 2;    // either Ctrl key

// Keys by their set 1 make codes.
constexpr uint16_t KeyEscape = 0x01, KeyBackspace = 0x0E, KeyEnter = 0x1C;
constexpr uint16_t KeyB = 0x30, KeyG = 0x22, KeyR = 0x13;
constexpr uint16_t KeyO = 0x18, KeyP = 0x19, KeyS = 0x1F, KeyT = 0x14, KeyY = 0x15, KeyZ = 0x2C;
constexpr uint16_t KeyTab = 0x0F, KeyE = 0x12, KeyF = 0x21, KeyN = 0x31;
constexpr uint16_t KeyF1 = 0x3B, KeyF5 = 0x3F;
constexpr uint16_t KeyHome = 0x47, KeyUp = 0x48, KeyPageUp = 0x49, KeyLeft = 0x4B;
constexpr uint16_t KeyRight = 0x4D, KeyEnd = 0x4F, KeyDown = 0x50, KeyPageDown = 0x51;

// One notch of the wheel: away from the user, towards, to the left, to the right.
constexpr uint16_t WheelAway = 0x100, WheelTowards = 0x101, WheelLeft = 0x102, WheelRight = 0x103;

// Hooks interrupt 9 (once) and empties the queue.
void InstallEditorKeyboard();

// The oldest key press not yet taken, keyboard before wheel; false when there is none.
bool TakeKeyPress(KeyPress& press);

// ShiftHeld and CtrlHeld as the keyboard holds them now.
uint8_t ModifiersHeld();

// Drops every press waiting, the wheel's notches too.
void DropKeyPresses();

// The character a press types in a file name on a US keyboard: an upper-case letter, a
// digit, '-', '_' (Shift with '-') or '.'; 0 for any other key, or with Ctrl held.
char NameCharacter(const KeyPress& press);
