// platform/pc/mouse.cpp -- the mouse driver (INT 33h) on both machines.
//
// The machine reports the pointer in the driver's mode 13h coordinates (x 0..639 on the
// 640 scale, y 0..199) and the buttons as bits; the driver clamps the position to the
// ranges of functions 7 and 8, works out the event bits and calls the program's event
// routine at the safe point where the report is delivered. Its arrow cursor is drawn
// over the presented frame only, never into video memory.
//
// Every click is one click, however short: while a program has an event routine, a
// change of the buttons stays as reported until the program has had a look at it, and
// the reports after it (a release, the moves behind it) wait meanwhile, in order. A
// program that polls the buttons looks between two of its waits (WaitForInterrupt), so a
// change delivered inside a wait has been looked at when the next wait begins, and one
// delivered anywhere else (a frame copy, a file call) when the second wait after it
// begins; the waiting reports are delivered there, at the start of that wait, which then
// ends at once, as any interrupt ends it. The rule depends only on the order of reports and
// waits, so a record replays exactly as it ran.
//
// Sections: [State] [Driver functions] [Reports] [Held reports] [Cursor]
#include "platform/pc/mouse.h"

#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/settings.h"
#include "platform/pc/video.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
constexpr int16_t FullMaxX = 639;   // the driver's x range in mode 13h
constexpr int16_t FullMaxY = 199;

bool driverReset;                   // function 0 has been called with a mouse present
int cursorCounter = -1;             // nested visibility: shown at 0
uint16_t pointerX = 320;            // driver position, 640 scale
uint16_t pointerY = 100;
uint16_t pointerButtons;            // button bits as last reported
int16_t minX = 0, maxX = FullMaxX;  // function 7 range
int16_t minY = 0, maxY = FullMaxY;  // function 8 range
uint16_t eventMask;                 // function 0Ch call mask
MouseEventRoutine eventRoutine;     // function 0Ch routine
int32_t wheelX, wheelY;             // wheel notches since the last read: right, away from the user

// Reports waiting behind a change of the buttons the program has not looked at yet.
struct HeldReport {
    uint16_t x640, y, buttons;
};
constexpr int MaxHeldReports = 64;  // beyond this, moves with the same buttons are merged
HeldReport heldReports[MaxHeldReports];
int heldCount;                      // reports in heldReports, oldest first
uint32_t waitsBegun;                // the program's waits so far
bool insideWait;                    // the program is in a wait now
uint32_t changeSeenAt;              // the wait at whose start the last change counts as seen

uint16_t Clamp(int value, int16_t low, int16_t high) {
    if (value < low) value = low;
    if (value > high) value = high;
    if (value < 0) value = 0;
    return uint16_t(value);
}
}  // namespace

//-----------------------------------------------------------------------------
// [Driver functions]
//-----------------------------------------------------------------------------
bool MouseDriverReset() {
    if (Settings().mouseAbsent) return false;
    driverReset = true;
    cursorCounter = -1;
    pointerX = 320;
    pointerY = 100;
    pointerButtons = 0;
    minX = 0;
    maxX = FullMaxX;
    minY = 0;
    maxY = FullMaxY;
    eventMask = 0;
    eventRoutine = nullptr;
    wheelX = 0;
    wheelY = 0;
    heldCount = 0;
    changeSeenAt = 0;
    MachineMouseDriverReset();
    return true;
}

void MouseDriverShowCursor() {
    if (cursorCounter < 0) ++cursorCounter;
}

void MouseDriverHideCursor() {
    --cursorCounter;
}

void MouseDriverSetHorizontalRange(int16_t low, int16_t high) {
    if (low > high) {
        const int16_t t = low;
        low = high;
        high = t;
    }
    minX = low;
    maxX = high;
    pointerX = Clamp(pointerX, minX, maxX);
}

void MouseDriverSetVerticalRange(int16_t low, int16_t high) {
    if (low > high) {
        const int16_t t = low;
        low = high;
        high = t;
    }
    minY = low;
    maxY = high;
    pointerY = Clamp(pointerY, minY, maxY);
}

void MouseDriverSetHandler(uint16_t mask, MouseEventRoutine routine) {
    eventMask = routine == nullptr ? 0 : mask;
    eventRoutine = routine;
}

namespace {
int16_t TakeCounter(int32_t& counter) {
    const int32_t value = counter < -32768 ? -32768 : counter > 32767 ? 32767 : counter;
    counter = 0;
    return int16_t(value);
}
}  // namespace

void MouseDriverReadWheel(int16_t& dx, int16_t& dy) {
    dx = TakeCounter(wheelX);
    dy = TakeCounter(wheelY);
}

int MouseDriverCursorCounter() {
    return cursorCounter;
}

bool MouseDriverWasReset() {
    return driverReset;
}

uint16_t MouseDriverX() {
    return pointerX;
}

uint16_t MouseDriverY() {
    return pointerY;
}

uint16_t MouseDriverButtons() {
    return pointerButtons;
}

//-----------------------------------------------------------------------------
// [Reports]
//-----------------------------------------------------------------------------
namespace {
// A report given to the program now: position clamped, event bits, the event routine.
void ApplyReport(uint16_t x640, uint16_t y, uint16_t buttons) {
    const uint16_t newX = Clamp(x640, minX, maxX);
    const uint16_t newY = Clamp(y, minY, maxY);
    uint16_t events = 0;
    if (newX != pointerX || newY != pointerY) events |= 1;
    // Per button: bit of the down event; the up event is the next bit.
    constexpr uint16_t ButtonBits[3][2] = {{1, 2}, {2, 8}, {4, 32}};
    for (const auto& b : ButtonBits) {
        const bool was = (pointerButtons & b[0]) != 0;
        const bool now = (buttons & b[0]) != 0;
        if (!was && now) events |= b[1];
        if (was && !now) events |= uint16_t(b[1] << 1);
    }
    if (buttons != pointerButtons) changeSeenAt = waitsBegun + (insideWait ? 1 : 2);
    pointerX = newX;
    pointerY = newY;
    pointerButtons = buttons;
    if (eventRoutine != nullptr && (events & eventMask) != 0)
        eventRoutine(uint16_t(events & eventMask), pointerButtons, pointerX, pointerY);
}

// The last change of the buttons has not been looked at yet.
bool ChangeUnseen() {
    return eventRoutine != nullptr && waitsBegun < changeSeenAt;
}

// The waiting reports, oldest first, up to the next change of the buttons that must wait
// for a look of its own. Returns how many were given.
int ApplyHeldReports() {
    int given = 0;
    while (given < heldCount) {
        const HeldReport& r = heldReports[given];
        if ((r.buttons & 7) != pointerButtons && ChangeUnseen()) break;
        ApplyReport(r.x640, r.y, uint16_t(r.buttons & 7));
        ++given;
    }
    for (int i = given; i < heldCount; ++i) heldReports[i - given] = heldReports[i];
    heldCount -= given;
    return given;
}

void HoldReport(uint16_t x640, uint16_t y, uint16_t buttons) {
    if (heldCount == MaxHeldReports) {
        // Full: the newest move takes the place of the one before it when their buttons
        // are the same; otherwise the last place is taken, so the buttons end as reported.
        heldReports[heldCount - 1] = {x640, y, buttons};
        return;
    }
    if (heldCount > 0 && heldReports[heldCount - 1].buttons == buttons && heldCount >= MaxHeldReports / 2) {
        heldReports[heldCount - 1] = {x640, y, buttons};
        return;
    }
    heldReports[heldCount++] = {x640, y, buttons};
}
}  // namespace

void MouseDeliver(uint16_t x640, uint16_t y, uint16_t buttons) {
    if (Settings().mouseAbsent) return;
    buttons &= 7;
    if (heldCount > 0 || (buttons != pointerButtons && ChangeUnseen())) {
        HoldReport(x640, y, buttons);
        return;
    }
    ApplyReport(x640, y, buttons);
}

//-----------------------------------------------------------------------------
// [Held reports]
//-----------------------------------------------------------------------------
bool MouseDriverWaitBegins() {
    ++waitsBegun;
    insideWait = true;
    return ApplyHeldReports() > 0;
}

void MouseDriverWaitEnds() {
    insideWait = false;
}

int MouseDriverHeldReports() {
    return heldCount;
}

void MouseDeliverWheel(int16_t dx, int16_t dy) {
    if (Settings().mouseAbsent || !driverReset) return;
    wheelX += dx;
    wheelY += dy;
}

//-----------------------------------------------------------------------------
// [Cursor]
//-----------------------------------------------------------------------------
namespace {
// The arrow: 'B' outline, 'W' body, blank see-through; hot spot at the top left.
constexpr const char* ArrowShape[] = {
    "B          ",
    "BB         ",
    "BWB        ",
    "BWWB       ",
    "BWWWB      ",
    "BWWWWB     ",
    "BWWWWWB    ",
    "BWWWWWWB   ",
    "BWWWWWWWB  ",
    "BWWWWWWWWB ",
    "BWWWWWBBBBB",
    "BWWBWWB    ",
    "BWB BWWB   ",
    "BB  BWWB   ",
    "B    BWWB  ",
    "     BWWB  ",
    "      BB   ",
};
constexpr int ArrowHeight = sizeof ArrowShape / sizeof ArrowShape[0];
constexpr int ArrowWidth = 11;
static_assert(ArrowHeight == 17, "the arrow is 17 rows high");

// The palette entries closest to white and to black (the lowest index on a tie).
void CursorColours(const uint8_t* dac, uint8_t& white, uint8_t& black) {
    int bestWhite = -1, bestBlack = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        const int sum = dac[i * 3] + dac[i * 3 + 1] + dac[i * 3 + 2];
        if (sum > bestWhite) {
            bestWhite = sum;
            white = uint8_t(i);
        }
        if (sum < bestBlack) {
            bestBlack = sum;
            black = uint8_t(i);
        }
    }
}
}  // namespace

void OverlayMouseCursor(uint8_t* frame, const uint8_t* dac) {
    if (!driverReset || cursorCounter != 0 || CurrentVideoMode() != 0x13) return;
    uint8_t white = 15, black = 0;
    CursorColours(dac, white, black);
    const int left = pointerX / 2;
    const int top = pointerY;
    for (int row = 0; row < ArrowHeight; ++row) {
        const int y = top + row;
        if (y >= ScreenHeight) break;
        for (int col = 0; col < ArrowWidth; ++col) {
            const int x = left + col;
            if (x >= ScreenWidth) break;
            const char c = ArrowShape[row][col];
            if (c == 'B') frame[y * ScreenWidth + x] = black;
            if (c == 'W') frame[y * ScreenWidth + x] = white;
        }
    }
}

void MouseResetForTests() {
    driverReset = false;
    cursorCounter = -1;
    pointerX = 320;
    pointerY = 100;
    pointerButtons = 0;
    minX = 0;
    maxX = FullMaxX;
    minY = 0;
    maxY = FullMaxY;
    eventMask = 0;
    eventRoutine = nullptr;
    wheelX = 0;
    wheelY = 0;
    heldCount = 0;
    changeSeenAt = 0;
}
