// platform/pc/mouse.h -- the mouse driver (INT 33h functions 0, 1, 2, 7, 8, 0Ch and the
// wheel counters).
//
// Positions are in the driver's virtual coordinates for mode 13h: x 0..639, y 0..199.
// Buttons are bits: 1 left, 2 right, 4 middle. The driver draws its own arrow cursor over
// the shown frame (never into video memory) while its nested visibility counter is 0.
#pragma once
#include <cstdint>

// Function 0: resets the driver. Returns false when no mouse is present (VW_MOUSE=none).
// The cursor is hidden (counter -1), centred, and the ranges cover the whole screen.
bool MouseDriverReset();
void MouseDriverShowCursor();   // function 1: counter + 1 (never above 0)
void MouseDriverHideCursor();   // function 2: counter - 1
void MouseDriverSetHorizontalRange(int16_t minX, int16_t maxX);   // function 7, 640 scale
void MouseDriverSetVerticalRange(int16_t minY, int16_t maxY);     // function 8

// Function 0Ch: the routine called at safe points for each event whose bit is in mask
// (1 moved, 2 left down, 4 left up, 8 right down, 16 right up, 32 middle down, 64 middle
// up). mask 0 stops the calls.
using MouseEventRoutine = void (*)(uint16_t events, uint16_t buttons, uint16_t x, uint16_t y);
void MouseDriverSetHandler(uint16_t mask, MouseEventRoutine routine);

// The wheel, as the wheel extension of mouse drivers counts it: the notches turned since
// the last call, dx to the right and dy away from the user (negative the other way);
// the call clears the counters. A vertical wheel turned with Shift held is the same
// wheel: the driver leaves what Shift means to the program.
void MouseDriverReadWheel(int16_t& dx, int16_t& dy);

int MouseDriverCursorCounter();   // for tests
