// gfx/mouse.cpp -- the mouse layer: the driver's event handler keeps the pointer and the
// buttons in three variables that the editor polls. In mode 13h the driver counts x on a
// 640-wide scale, so x is halved on the way in and doubled on the way out.
#include "gfx/mouse.h"

#include "platform/pc/mouse.h"

bool mousePresent;
uint8_t mouseButtons;
uint16_t mouseX;
uint16_t mouseY;

bool MouseReset() {
    mousePresent = MouseDriverReset();
    mouseButtons = 0;
    mouseX = 160;
    mouseY = 100;
    MouseInstallHandler();
    return mousePresent;
}

void MouseInstallHandler() {
    if (mousePresent) MouseDriverSetHandler(0xFF, MouseEventHandler);
}

void MouseRemoveHandler() {
    if (mousePresent) MouseDriverSetHandler(0, nullptr);
}

// The driver's own nested counter keeps the cursor's visibility.
void MouseShow() { MouseDriverShowCursor(); }
void MouseHide() { MouseDriverHideCursor(); }

void MouseSetWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!mousePresent) return;
    MouseDriverSetHorizontalRange(int16_t(2 * x1), int16_t(2 * x2));
    MouseDriverSetVerticalRange(y1, y2);
}

// Called by the driver for each event; the event bits are not needed.
void MouseEventHandler(uint16_t, uint16_t buttons, uint16_t x, uint16_t y) {
    mouseButtons = uint8_t(buttons);
    mouseX = uint16_t(x >> 1);
    mouseY = y;
}

void MouseReadWheel(int16_t& across, int16_t& away) {
    across = 0;
    away = 0;
    if (mousePresent) MouseDriverReadWheel(across, away);
}
