// gfx/mouse.h -- the mouse layer over the driver: state kept by the driver's event
// handler, polled by the editor.
#pragma once
#include <cstdint>

extern bool mousePresent;       // a driver answered MouseReset
extern uint8_t mouseButtons;    // bit 0 left, bit 1 right, bit 2 middle
extern uint16_t mouseX;         // 0..319
extern uint16_t mouseY;         // 0..199

bool MouseReset();
void MouseInstallHandler();
void MouseRemoveHandler();
void MouseShow();
void MouseHide();
void MouseSetWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void MouseEventHandler(uint16_t events, uint16_t buttons, uint16_t x, uint16_t y);

// The wheel's notches since the last call: across to the right, away from the user
// (negative the other way). 0 and 0 without a driver.
void MouseReadWheel(int16_t& across, int16_t& away);
