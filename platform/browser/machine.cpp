// platform/browser/machine.cpp -- the browser machine: the page's canvas, keys, pointer
// and clock, as the window machine gives them with SDL.
//
// Mode 13h shows the page's screen (#screen-holder with its canvas) and text mode hides it
// again. The canvas has the screen's own size in real pixels, and the frame is scaled into
// it here, by the window's processor-path scaler (platform/window/scaler.h), placed as the
// window places it (PlaceFrame): 4:3 with sharp pixels by default, or whole multiples of
// square pixels, or plain nearest (VW_SCALE). Only what differs from the frame shown
// before (pixels, or their colours) is scaled, run of rows by run of rows, each over the
// columns that changed in it, and the page's script (web/vw.js) puts only the rectangle
// of the canvas they cover, so the browser composites no more than changed and scales
// nothing itself.
//
// The program's waits are real waits: WaitForInterrupt sleeps (emscripten_sleep, which
// with ASYNCIFY gives the page back to the browser) until the next timer tick or input,
// and a shown frame waits until a display period after the last one, at the middle between
// two timer ticks (platform/host/pacing.h), as the window's processor path paces its
// frames; the browser shows a changed canvas at its next display frame. A page in the
// background stops the machine clock: the program's next wait or frame then waits, with no
// timer, until the page is in view again, and the clock goes on from where it stood. Time
// moves for the program as on the other machines, only at its waits and frame copies;
// keys and the pointer fall due at the next tick boundary.
//
// Keys come as KeyboardEvent.code (the key's place, whatever the layout) and go to the
// program as scan code set 1 bytes: repeats of the browser's key repeat as repeated make
// codes, and every held key released when the page loses the focus or is hidden. Alt+Enter
// toggles fullscreen. The pointer over the screen becomes mouse driver reports; the host's
// pointer is hidden there (the mouse driver draws its own cursor into the picture).
//
// Sections: [State] [Clock] [Keyboard] [Pointer] [Presentation] [Video mode] [Safe points]
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/browser/browser.h"
#include "platform/host/inside.h"
#include "platform/host/pacing.h"
#include "platform/host/padkeys.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/pc/record.h"
#include "platform/pc/settings.h"
#include "platform/pc/video.h"
#include "platform/window/inside.h"
#include "platform/window/scaler.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
struct HeldKey {
    const BrowserKey* key;
};

bool screenShown;                    // mode 13h: the canvas is shown
bool callbacksSet;                   // the page's event callbacks are registered
std::vector<HeldKey> heldKeys;       // keys down as the program was told
bool altEnterHeld[2];                // Enter / NumpadEnter went down with Alt: its release is swallowed
uint16_t pointerButtons;             // mouse buttons down, driver bits
uint8_t presentedVideo[ScreenBytes]; // video memory as last presented
uint8_t presentFrame[ScreenBytes];   // the frame being presented, cursor drawn in
uint8_t shownFrame[ScreenBytes];     // the frame the canvas shows, cursor drawn in
uint32_t shownColours[256];          // and the colours it was scaled with (RGBA bytes)
bool shownValid;                     // canvasPixels hold shownFrame as layout scales it
ScaleLayout layout;                  // the frame's scaling into the canvas
std::vector<uint32_t> canvasPixels;  // the canvas's pixels as last put, RGBA bytes
FramePacing pacing = StartFramePacing(true, false, 60);   // shown frames a display period apart
uint16_t presentedCursor[3];         // cursor x, y and counter as last presented
bool presentNeeded = true;           // something besides video memory changed the picture
double lastCheckMs;                  // page time of the last look for changes
bool machineClockRunning;            // the program has waited or shown a frame: the clock runs
double machineClockZeroMs;           // page time when it started
double lastYieldMs;                  // page time the program last gave the page a turn
bool pageHidden;                     // the page is in the background: the machine clock stands
double hiddenSinceMs;                // page time when it went there
double hiddenMs;                     // page time spent there before, which the clock leaves out

constexpr double CheckIntervalMs = 16;    // looks for changes at most this often
constexpr double IdleWaitMs = 100;        // a wait with nothing due looks around this often
}  // namespace

//-----------------------------------------------------------------------------
// [The page's side] -- web/vw.js keeps these under Module.vw
//-----------------------------------------------------------------------------
// clang-format off
// The canvas's pixels (width x height, RGBA bytes), of which the rectangle from (left, top)
// to (right, bottom), excluded, changed; the frame's place in them.
EM_JS(void, BrowserPresentPicture, (const uint32_t* pixels, int width, int height, int left, int top, int right,
                                    int bottom, int x, int y, int w, int h), {
    if (Module.vw) Module.vw.present(HEAPU8, pixels, width, height, left, top, right, bottom, x, y, w, h);
});
EM_JS(void, BrowserScreenShown, (int shown), {
    if (Module.vw) Module.vw.screenShown(shown != 0);
});
EM_JS(void, BrowserSetTitle, (const char* title), {
    document.title = UTF8ToString(title);
});
EM_JS(void, BrowserToggleFullscreen, (), {
    if (Module.vw) Module.vw.toggleFullscreen();
});
EM_JS(int, BrowserOutputWidth, (), {
    return Module.vw ? Module.vw.outputWidth() : 320;
});
EM_JS(int, BrowserOutputHeight, (), {
    return Module.vw ? Module.vw.outputHeight() : 240;
});
EM_JS(double, BrowserCssToOutput, (), {
    return Module.vw ? Module.vw.cssToOutput() : 1;
});
EM_JS(int, BrowserPageHidden, (), {
    return document.visibilityState === "hidden" ? 1 : 0;
});
// Waits until the page is in view, with no timer meanwhile.
EM_ASYNC_JS(void, BrowserWaitUntilShown, (), {
    await new Promise(resolve => {
        const look = () => {
            if (document.visibilityState === "hidden") return false;
            document.removeEventListener("visibilitychange", look);
            resolve();
            return true;
        };
        if (!look()) document.addEventListener("visibilitychange", look);
    });
});
// clang-format on

//-----------------------------------------------------------------------------
// [Clock]
//-----------------------------------------------------------------------------
// The machine clock stands at 0 through the program's start-up and runs from its first
// wait or frame copy, as on the window machine; it stands while the page is in the
// background.
uint64_t WindowClock() {
    if (!machineClockRunning) return 0;
    const double now = pageHidden ? hiddenSinceMs : emscripten_get_now();
    const double ms = now - machineClockZeroMs - hiddenMs;
    return ms <= 0 ? 0 : uint64_t(ms * (PitClockHz / 1000.0));
}

// The machine clock in milliseconds, for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE double BrowserMachineClockMs() {
    return double(WindowClock()) * 1000.0 / PitClockHz;
}

namespace {
void StartMachineClock() {
    if (machineClockRunning) return;
    machineClockZeroMs = emscripten_get_now();
    machineClockRunning = true;
}

// The page went into the background or came back into view.
void PageHidden(bool hidden) {
    const double now = emscripten_get_now();
    if (hidden && !pageHidden) {
        hiddenSinceMs = now;
    } else if (!hidden && pageHidden) {
        hiddenMs += now - hiddenSinceMs;
    }
    pageHidden = hidden;
}

// In the background the program waits, with the clock, until the page is in view again.
void WaitWhileHidden() {
    if (!pageHidden) return;
    BrowserWaitUntilShown();
    PageHidden(false);
    presentNeeded = true;
}
}  // namespace

//-----------------------------------------------------------------------------
// [Keyboard]
//-----------------------------------------------------------------------------
namespace {
constexpr uint8_t PauseBytes[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};   // on press only
constexpr uint8_t PrintScreenDown[] = {0xE0, 0x2A, 0xE0, 0x37};
constexpr uint8_t PrintScreenUp[] = {0xE0, 0xB7, 0xE0, 0xAA};

void SendKey(uint8_t prefix, uint8_t code) {
    const uint8_t bytes[2] = {prefix, code};
    if (prefix != 0) {
        InjectKeyboardBytes(bytes, 2);
    } else {
        InjectKeyboardBytes(bytes + 1, 1);
    }
}

void ReleaseAllKeys() {
    for (const HeldKey& h : heldKeys) SendKey(h.key->prefix, uint8_t(h.key->make | 0x80));
    heldKeys.clear();
}

// One key going down or up; true when the page should do nothing else with it.
bool HandleKey(const char* code, bool down, bool repeat, bool alt) {
    const bool enter = strcmp(code, "Enter") == 0;
    const bool padEnter = strcmp(code, "NumpadEnter") == 0;
    if (enter || padEnter) {
        bool& swallowed = altEnterHeld[padEnter ? 1 : 0];
        if (down && alt) {
            if (!repeat) BrowserToggleFullscreen();
            swallowed = true;
            return true;
        }
        if (!down && swallowed) {
            swallowed = false;
            return true;
        }
    }
    if (Replaying()) return true;   // a replay's keys come from its record
    if (strcmp(code, "Pause") == 0) {
        if (down && !repeat) InjectKeyboardBytes(PauseBytes, int(sizeof PauseBytes));
        return true;
    }
    if (strcmp(code, "PrintScreen") == 0) {
        if (down) {
            InjectKeyboardBytes(PrintScreenDown, int(sizeof PrintScreenDown));
        } else {
            InjectKeyboardBytes(PrintScreenUp, int(sizeof PrintScreenUp));
        }
        return true;
    }
    const BrowserKey* key = FindBrowserKey(code);
    if (key == nullptr) return false;
    if (down) {
        // A repeat of the browser's key repeat is the keyboard's typematic make code.
        SendKey(key->prefix, key->make);
        bool held = false;
        for (const HeldKey& h : heldKeys) held = held || h.key == key;
        if (!held) heldKeys.push_back({key});
    } else {
        for (size_t i = 0; i < heldKeys.size(); ++i) {
            if (heldKeys[i].key != key) continue;
            heldKeys.erase(heldKeys.begin() + long(i));
            SendKey(key->prefix, uint8_t(key->make | 0x80));
            break;
        }
    }
    return true;
}

EM_BOOL OnKey(int eventType, const EmscriptenKeyboardEvent* e, void*) {
    if (!screenShown) return EM_FALSE;   // text mode: the page's own input line has the keys
    const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    const bool taken = HandleKey(e->code, down, e->repeat != 0, e->altKey != 0);
    // The browser's own shortcuts (Ctrl+R, Ctrl+W, F12) stay the browser's; the program
    // sees the keys all the same. F5 is the program's while its screen shows (the editor's
    // play-test; a reload would lose unsaved work): Ctrl+R reloads. (The editor's page
    // holds back the Ctrl keys the editor binds: guardEditorPage in web/vw.js.)
    if (e->ctrlKey || e->metaKey || strcmp(e->code, "F12") == 0) return EM_FALSE;
    return taken ? EM_TRUE : EM_FALSE;
}
}  // namespace

void WindowFocusLost() {
    ReleaseAllKeys();
    PadReleaseAll();
    if (pointerButtons != 0) {
        pointerButtons = 0;
        InjectMouseEvent(MouseDriverX(), MouseDriverY(), 0);
    }
}

namespace {
EM_BOOL OnFocusLost(int, const EmscriptenFocusEvent*, void*) {
    WindowFocusLost();
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (e->hidden) WindowFocusLost();
    PageHidden(e->hidden != 0);
    presentNeeded = true;
    return EM_FALSE;
}
}  // namespace

//-----------------------------------------------------------------------------
// [Pointer]
//-----------------------------------------------------------------------------
namespace {
uint16_t ButtonBit(unsigned short button) {
    switch (button) {
    case 0: return 1;   // left
    case 2: return 2;   // right
    case 1: return 4;   // middle
    default: return 0;
    }
}

void HandlePointer(long cssX, long cssY) {
    if (!screenShown || Replaying()) return;
    const double k = BrowserCssToOutput();
    const int px = int(double(cssX) * k);
    const int py = int(double(cssY) * k);
    uint16_t x640 = 0, y = 0;
    PointerToDriver(px, py, PlaceFrame(BrowserOutputWidth(), BrowserOutputHeight(), Settings().scale), x640, y);
    InjectMouseEvent(x640, y, pointerButtons);
}

EM_BOOL OnMouse(int eventType, const EmscriptenMouseEvent* e, void*) {
    if (!screenShown) return EM_FALSE;
    if (eventType == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        pointerButtons = uint16_t(pointerButtons | ButtonBit(e->button));
    } else if (eventType == EMSCRIPTEN_EVENT_MOUSEUP) {
        pointerButtons = uint16_t(pointerButtons & ~ButtonBit(e->button));
    }
    HandlePointer(e->targetX, e->targetY);
    return eventType == EMSCRIPTEN_EVENT_MOUSEMOVE ? EM_FALSE : EM_TRUE;
}

// A button let go outside the canvas is let go all the same.
EM_BOOL OnMouseUpAnywhere(int, const EmscriptenMouseEvent* e, void*) {
    const uint16_t bit = ButtonBit(e->button);
    if (!screenShown || (pointerButtons & bit) == 0) return EM_FALSE;
    pointerButtons = uint16_t(pointerButtons & ~bit);
    InjectMouseEvent(MouseDriverX(), MouseDriverY(), pointerButtons);
    return EM_FALSE;
}

void SetCallbacks() {
    if (callbacksSet) return;
    callbacksSet = true;
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, OnKey);
    emscripten_set_blur_callback(window, nullptr, EM_TRUE, OnFocusLost);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibility);
    PageHidden(BrowserPageHidden() != 0);
    emscripten_set_mousemove_callback("#screen-holder", nullptr, EM_TRUE, OnMouse);
    emscripten_set_mousedown_callback("#screen-holder", nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback("#screen-holder", nullptr, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(window, nullptr, EM_FALSE, OnMouseUpAnywhere);
}
}  // namespace

void WindowMouseDriverReset() {}   // the canvas hides the host's pointer whenever it is shown

//-----------------------------------------------------------------------------
// [Presentation]
//-----------------------------------------------------------------------------
namespace {
// The columns [first, end) of row r of the frame that differ from the one shown, in their
// pixels or their colours (first == end: none).
struct ColumnSpan {
    int first, end;
};
ColumnSpan ChangedColumns(int r, const bool* colourChanged, bool anyColourChanged) {
    const uint8_t* row = presentFrame + r * ScreenWidth;
    const uint8_t* shown = shownFrame + r * ScreenWidth;
    const bool pixels = memcmp(row, shown, ScreenWidth) != 0;
    if (!pixels && !anyColourChanged) return {0, 0};
    auto changed = [&](int x) { return row[x] != shown[x] || (anyColourChanged && colourChanged[row[x]]); };
    int first = 0, end = ScreenWidth;
    while (first < end && !changed(first)) ++first;
    while (end > first && !changed(end - 1)) --end;
    return {first, end};
}

void Present() {
    if (!screenShown) return;
    const int width = BrowserOutputWidth(), height = BrowserOutputHeight();
    const ScaleMode mode = Settings().scale;
    if (layout.outputWidth != width || layout.outputHeight != height || layout.mode != mode || canvasPixels.empty()) {
        MakeScaleLayout(width, height, mode, layout);
        canvasPixels.assign(size_t(width) * size_t(height), 0xFF000000u);   // black bars, opaque
        shownValid = false;
    }
    uint8_t dac[768];
    ComposeFrame(presentFrame);
    GetDacColours(0, 256, dac);
    TakeDacChanged();
    uint32_t colour[256];
    bool colourChanged[256];
    bool anyColourChanged = false;
    for (int i = 0; i < 256; ++i) {
        // RGBA in memory order: red in the lowest byte.
        colour[i] = 0xFF000000u | uint32_t(ExpandDacComponent(dac[i * 3 + 2])) << 16 |
                    uint32_t(ExpandDacComponent(dac[i * 3 + 1])) << 8 | ExpandDacComponent(dac[i * 3]);
        colourChanged[i] = colour[i] != shownColours[i];
        anyColourChanged = anyColourChanged || colourChanged[i];
    }
    // The changed part of each run of changed rows, scaled; the rectangle of the canvas
    // they cover.
    ColumnSpan spans[ScreenHeight];
    for (int r = 0; r < ScreenHeight; ++r)
        spans[r] = shownValid ? ChangedColumns(r, colourChanged, anyColourChanged) : ColumnSpan{0, ScreenWidth};
    int firstRow = height, endRow = 0, firstColumn = width, endColumn = 0;
    for (int r = 0; r < ScreenHeight;) {
        if (spans[r].first == spans[r].end) {
            ++r;
            continue;
        }
        ColumnSpan run = spans[r];
        int end = r + 1;
        for (; end < ScreenHeight && spans[end].first < spans[end].end; ++end) {
            run.first = std::min(run.first, spans[end].first);
            run.end = std::max(run.end, spans[end].end);
        }
        int outFirst = 0, outEnd = 0, outLeft = 0, outRight = 0;
        ScaleFrameRect(presentFrame, colour, layout, canvasPixels.data(), width, r, end, run.first, run.end, outFirst,
                       outEnd, outLeft, outRight);
        if (outEnd > outFirst) {
            firstRow = std::min(firstRow, outFirst);
            endRow = std::max(endRow, outEnd);
            firstColumn = std::min(firstColumn, outLeft);
            endColumn = std::max(endColumn, outRight);
        }
        r = end;
    }
    if (!shownValid) {
        firstRow = firstColumn = 0;   // the bars as well
        endRow = height;
        endColumn = width;
    }
    if (endRow <= firstRow || endColumn <= firstColumn) firstRow = endRow = firstColumn = endColumn = 0;
    memcpy(shownFrame, presentFrame, ScreenBytes);
    memcpy(shownColours, colour, sizeof colour);
    shownValid = true;
    BrowserPresentPicture(canvasPixels.data(), width, height, firstColumn, firstRow, endColumn, endRow, layout.place.x,
                          layout.place.y, layout.place.width, layout.place.height);
    memcpy(presentedVideo, VideoMemory(), ScreenBytes);
    presentedCursor[0] = MouseDriverX();
    presentedCursor[1] = MouseDriverY();
    presentedCursor[2] = uint16_t(MouseDriverCursorCounter());
    presentNeeded = false;
}

bool PictureChanged() {
    if (TakeDacChanged()) presentNeeded = true;
    return presentNeeded || presentedCursor[0] != MouseDriverX() || presentedCursor[1] != MouseDriverY() ||
           presentedCursor[2] != uint16_t(MouseDriverCursorCounter()) ||
           memcmp(presentedVideo, VideoMemory(), ScreenBytes) != 0;
}

// Presents when the picture changed, at most every CheckIntervalMs. Returns the
// milliseconds until a changed picture that had to wait may be presented, else 0.
double PresentIfChanged() {
    if (!screenShown) return 0;
    const double now = emscripten_get_now();
    if (now - lastCheckMs < CheckIntervalMs) return PictureChanged() ? lastCheckMs + CheckIntervalMs - now : 0;
    lastCheckMs = now;
    if (PictureChanged()) Present();
    return 0;
}
}  // namespace

// The canvas was resized, cleared or came back into view: the next safe point draws it
// anew, whole.
extern "C" EMSCRIPTEN_KEEPALIVE void BrowserRedrawWanted() {
    presentNeeded = true;
    shownValid = false;
}

//-----------------------------------------------------------------------------
// [Video mode]
//-----------------------------------------------------------------------------
void WindowVideoModeChanged(uint8_t mode) {
    SetCallbacks();
    if (mode != 0x13) {
        ReleaseAllKeys();
        PadReleaseAll();
        screenShown = false;
        BrowserScreenShown(0);
        return;
    }
    if (!screenShown) GamepadsStart();
    screenShown = true;
    BrowserScreenShown(1);
    presentNeeded = true;
    shownValid = false;
    Present();
}

// The page's title names what the program shows, as the window's title does.
void WindowTitleChanged() {
    const std::string& title = ProgramWindowTitle();
    if (!title.empty()) BrowserSetTitle(title.c_str());
}

// A page runs one program: another one of the suite never starts beside it (starting
// one fails, and the program says so), so there is no screen to hide for it.
void WindowChildRunning(bool) {}

void WindowShutdown() {
    if (screenShown) BrowserScreenShown(0);
    screenShown = false;
}

//-----------------------------------------------------------------------------
// [Safe points]
//-----------------------------------------------------------------------------
namespace {
void LookAround() {
    if (screenShown && !Replaying()) BrowserGamepadsPoll();
}

// Gives the page back to the browser for about this long.
void Sleep(double ms) {
    emscripten_sleep(unsigned(std::max(0.0, ms)));
}

// The tick boundary at or before the clock, never before what was delivered last.
uint64_t DeliveryStop(uint64_t clock) {
    return std::max(LastDeliveryClock(), clock - clock % ClocksPerTick);
}

double MsUntil(uint64_t clock) {
    const uint64_t now = WindowClock();
    return clock <= now ? 0 : double(clock - now) * 1000.0 / PitClockHz;
}

// Gives the page back to the browser until the machine clock reaches clock (whole
// milliseconds, the browser's timers' own).
void SleepUntil(uint64_t clock) {
    for (uint64_t now = WindowClock(); now < clock && !CloseRequested(); now = WindowClock()) {
        Sleep(std::ceil(std::min(MsUntil(clock), IdleWaitMs)));
        WaitWhileHidden();
        LookAround();
    }
}
}  // namespace

void WindowSafePoint() {
    // Time moves for the program only at its waits and frame copies, as on the other
    // machines: a file or console call delivers nothing that has come since.
    LookAround();
    DeliverDue(LastDeliveryClock());
    PresentIfChanged();
}

void WindowShowFrame() {
    StartMachineClock();
    WaitWhileHidden();
    if (screenShown) {
        Present();
        lastCheckMs = emscripten_get_now();
    }
    LookAround();
    if (!Replaying()) {
        if (screenShown) SleepUntil(PaceFrame(pacing, WindowClock(), TimerProgrammedAt(), TimerDivisorInUse()));
        DeliverDue(DeliveryStop(WindowClock()));
        return;
    }
    // A record's frame ends at its recorded tick; a slower machine only falls behind.
    const uint64_t due = std::max(LastDeliveryClock(), ReplayFrameDue());
    SleepUntil(due);
    DeliverDue(due);
    ReplayFrameTaken();
}

void WindowWait() {
    if (DeliveryRunning()) return;   // a handler never waits for another interrupt
    StartMachineClock();
    WaitWhileHidden();
    LookAround();
    const uint64_t at = LastDeliveryClock();
    if (DeliverDue(at) > 0) {
        PresentIfChanged();
        return;
    }
    ReplayCheckWait(at);
    PresentIfChanged();
    // As on the other machines: on to the next thing due, a timer tick or a queued event.
    // Input that comes meanwhile falls due at the next tick boundary and so ends the sleep
    // there; behind the real clock there is no sleep, and the program catches up a step a
    // wait, giving the page back to the browser now and then.
    uint64_t next = WaitEnd(at);
    bool slept = false;
    for (uint64_t now = WindowClock(); now < next && !CloseRequested(); now = WindowClock()) {
        double ms = std::min(MsUntil(next), IdleWaitMs);
        const double held = PresentIfChanged();   // a changed picture waiting to be shown
        if (held > 0) ms = std::min(ms, held);
        Sleep(ms);
        slept = true;
        WaitWhileHidden();
        LookAround();
        next = WaitEnd(at);
    }
    if (!slept && emscripten_get_now() - lastYieldMs > 50) {
        // Never a long stretch without giving the page a turn.
        lastYieldMs = emscripten_get_now();
        Sleep(0);
    }
    DeliverDue(next);
    PresentIfChanged();
}
