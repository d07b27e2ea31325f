// tests/editor/mouse_reports.h -- the mouse driver's reports for in-process editor tests:
// the pointer at a screen pixel now, or a report queued to fall due later.
#pragma once
#include <cstdint>

#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"

// The driver reports the pointer at screen pixel (x, y) now, and the test, standing for
// the program, has looked at it: two waits have begun, so the next change is given at once.
inline void Move(int x, int y, uint16_t buttons) {
    InjectMouseEvent(uint16_t(2 * x), uint16_t(y), buttons);
    ServiceInterrupts();
    for (int i = 0; i < 2; ++i) {
        MouseDriverWaitBegins();
        MouseDriverWaitEnds();
    }
}

// A report that falls due this many ticks from now.
inline void MoveLater(int ticks, int x, int y, uint16_t buttons) {
    MachineEvent e{};
    e.due = MachineClock() + uint64_t(ticks) * ClocksPerTick;
    e.kind = EventKind::Mouse;
    e.x = uint16_t(2 * x);
    e.y = uint16_t(y);
    e.buttons = buttons;
    QueueEvent(e);
}
