// platform/browser/machine.cpp -- the browser machine: the page's canvas, keys, pointer
// and clock, as the window machine gives them with SDL.
//
// Mode 13h shows the page's screen (#screen-holder with its canvas) and text mode hides it
// again. The frame goes through the DAC into a 320 x 200 picture that the page's script
// (web/vw.js) shows, placed as the window places it (PlaceFrame) in the screen's real
// pixels: 4:3 with sharp pixels (a whole-number nearest-neighbour pre-scale, then a smooth
// scale) by default, or whole multiples of square pixels, or plain nearest (VW_SCALE).
//
// The program's waits are real waits: WaitForInterrupt sleeps (emscripten_sleep, which
// with ASYNCIFY gives the page back to the browser) until the next timer tick or input,
// and a frame copy waits for the browser's next animation frame, so frames are shown in
// step with the display. In a tab in the background the browser sends no animation frames
// and slows its timers down: the program then shows about one frame a second and sleeps
// in between. Time moves for the program as on the other machines, only at its waits and
// frame copies; keys and the pointer fall due at the next tick boundary.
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
#include <cstring>
#include <vector>

#include "platform/browser/browser.h"
#include "platform/host/inside.h"
#include "platform/host/padkeys.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/pc/record.h"
#include "platform/pc/settings.h"
#include "platform/pc/video.h"
#include "platform/window/inside.h"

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
uint32_t presentPixels[ScreenBytes]; // and through the DAC, as RGBA bytes for the canvas
uint16_t presentedCursor[3];         // cursor x, y and counter as last presented
bool presentNeeded = true;           // something besides video memory changed the picture
double lastCheckMs;                  // page time of the last look for changes
bool machineClockRunning;            // the program has waited or shown a frame: the clock runs
double machineClockZeroMs;           // page time when it started
double lastYieldMs;                  // page time the program last gave the page a turn

constexpr double CheckIntervalMs = 16;    // looks for changes at most this often
constexpr double IdleWaitMs = 100;        // a wait with nothing due looks around this often
}  // namespace

//-----------------------------------------------------------------------------
// [The page's side] -- web/vw.js keeps these under Module.vw
//-----------------------------------------------------------------------------
// clang-format off
EM_JS(void, BrowserPresentPicture, (const uint8_t* rgba, int scale, int x, int y, int w, int h), {
    if (Module.vw) Module.vw.present(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), scale, x, y, w, h);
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
// Waits for the browser's next animation frame: in a tab in the background, where none
// come, for at most a quarter of a second (which the browser stretches to about one).
EM_ASYNC_JS(void, BrowserNextAnimationFrame, (), {
    await new Promise(resolve => {
        let done = false;
        const go = () => { if (!done) { done = true; resolve(); } };
        requestAnimationFrame(go);
        setTimeout(go, 250);
    });
});
// clang-format on

//-----------------------------------------------------------------------------
// [Clock]
//-----------------------------------------------------------------------------
// The machine clock stands at 0 through the program's start-up and runs from its first
// wait or frame copy, as on the window machine.
uint64_t WindowClock() {
    if (!machineClockRunning) return 0;
    const double ms = emscripten_get_now() - machineClockZeroMs;
    return ms <= 0 ? 0 : uint64_t(ms * (PitClockHz / 1000.0));
}

namespace {
void StartMachineClock() {
    if (machineClockRunning) return;
    machineClockZeroMs = emscripten_get_now();
    machineClockRunning = true;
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
    // play-test; a reload would lose unsaved work): Ctrl+R reloads.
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
void Present() {
    if (!screenShown) return;
    uint8_t dac[768];
    ComposeFrame(presentFrame);
    GetDacColours(0, 256, dac);
    TakeDacChanged();
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
        // RGBA in memory order: red in the lowest byte.
        colour[i] = 0xFF000000u | uint32_t(ExpandDacComponent(dac[i * 3 + 2])) << 16 |
                    uint32_t(ExpandDacComponent(dac[i * 3 + 1])) << 8 | ExpandDacComponent(dac[i * 3]);
    }
    for (int i = 0; i < ScreenBytes; ++i) presentPixels[i] = colour[presentFrame[i]];
    const FramePlacement place = PlaceFrame(BrowserOutputWidth(), BrowserOutputHeight(), Settings().scale);
    BrowserPresentPicture(reinterpret_cast<const uint8_t*>(presentPixels), int(Settings().scale), place.x, place.y,
                          place.width, place.height);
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

// The canvas was resized or came back into view: the next safe point draws it anew.
extern "C" EMSCRIPTEN_KEEPALIVE void BrowserRedrawWanted() {
    presentNeeded = true;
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
    if (screenShown) {
        Present();
        BrowserNextAnimationFrame();
        lastCheckMs = emscripten_get_now();
    }
    LookAround();
    if (!Replaying()) {
        DeliverDue(DeliveryStop(WindowClock()));
        return;
    }
    // A record's frame ends at its recorded tick; a slower machine only falls behind.
    const uint64_t due = std::max(LastDeliveryClock(), ReplayFrameDue());
    while (WindowClock() < due && !CloseRequested()) Sleep(std::min(MsUntil(due), IdleWaitMs));
    DeliverDue(due);
    ReplayFrameTaken();
}

void WindowWait() {
    if (DeliveryRunning()) return;   // a handler never waits for another interrupt
    StartMachineClock();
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
