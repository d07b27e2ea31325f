// platform/window/window.cpp -- the window machine: SDL2 video and events on the real clock.
//
// Mode 13h opens a resizable, HiDPI-aware window; text mode closes it. The 320 x 200 frame
// is shown through the DAC at the 4:3 shape of a VGA monitor (VW_SCALE=aspect: an integer
// nearest-neighbour pre-scale to about the window's real pixel size, then a smooth final
// scale), or as whole multiples of square pixels (integer), or stretched to 4:3 with plain
// nearest-neighbour (nearest). Two paths lead to the display (VW_PRESENT): the GPU
// renderer, whose presents wait for the display's vertical blank; or, where that renderer
// would rasterise in software (asked of a process of its own, renderer_question.cpp), the
// frame scaled on the processor into the window surface (present_cpu.cpp), with each shown
// frame's wait paced to the display's rate.
//
// The HD view (hdview.h) is shown in place of the frame when the last frame copied came
// with its layer: the composed picture of 320k x 200k goes the same ways, scaled to the
// same place. Alt+V switches the view on and off (a key of the window, like Alt+Enter);
// with VW_VIEW=hd the factor k follows the window's size.
//
// Without a window manager the window machine carries out Alt+Enter itself, and a window
// destroyed from outside asks the program to close (window_x11.cpp).
//
// Safe points pump the window system's events (keys become scan code set 1 bytes, the
// pointer and the wheel become mouse driver reports, due at the next tick boundary) and present a new
// picture when video memory, the DAC or the mouse cursor changed (checked at most every
// 16 ms); ShowFrame always presents. Time moves for the program as on the headless
// machine, only on tick boundaries and timer ticks, so a record replays alike: a frame
// copy delivers what is due up to the tick boundary it ends in; WaitForInterrupt moves
// on to the next timer tick or queued event, sleeping until the real clock gets there
// (input that comes meanwhile is due at the next tick boundary and ends the sleep; a
// picture drawn meanwhile is presented as soon as that is allowed); other safe points
// deliver nothing new.
//
// A record given as VW_SCRIPT plays at real speed: each frame copy ends no sooner than the
// tick its record gives, and the user's keys and pointer are not passed on meanwhile.
//
// Game pads (gamepad.cpp) start with the window's video; their events come through the
// same pump and are handed on to it.
//
// Sections: [State] [Clock] [Keyboard] [Pointer] [Presentation] [Window] [Safe points]
#include <SDL.h>

#include <time.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/inside.h"
#include "platform/host/padkeys.h"
#include "platform/pc/delivery.h"
#include "platform/pc/hdview.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/pc/record.h"
#include "platform/pc/runtime.h"
#include "platform/pc/settings.h"
#include "platform/pc/video.h"
#include "platform/window/inside.h"
#include "platform/window/present_cpu.h"
#include "platform/window/window_x11.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
struct HeldKey {
    SDL_Scancode scancode;
    uint8_t prefix;
    uint8_t code;
};

bool videoUp;                        // SDL's video subsystem is initialised
SDL_Window* window;                  // the window while in mode 13h
SDL_Renderer* renderer;              // its renderer
SDL_Texture* frameTexture;           // 320 x 200, the frame through the DAC
SDL_Texture* scaledTexture;          // the integer pre-scale (aspect mode)
SDL_Texture* hdTexture;              // the HD view's picture through the DAC
int hdTextureWidth, hdTextureHeight; // size of hdTexture
std::vector<uint8_t> hdPicture;      // the HD view's picture being presented, palette indices
std::vector<uint32_t> hdPixels;      // and through the DAC, for the texture
int scaledWidth, scaledHeight;       // size of scaledTexture
bool fullscreen;                     // desktop fullscreen is on
bool fullscreenOwn;                  // fullscreen done by ourselves: no window manager did it
SDL_Rect windowedPlace;              // the window's place before our own fullscreen
uint64_t fullscreenCheckNs;          // host time after which to see whether fullscreen took, 0 none
uint64_t windowCheckNs;              // host time of the last look at the window's real state
bool cpuPath;                        // the picture is scaled on the processor into the window surface
bool rendererVsync;                  // the GPU path's presents wait for the display's vertical blank
bool wholeNeeded = true;             // the processor path sends the whole window next time
FramePacing pacing;                  // of the frames shown in the window
std::vector<HeldKey> heldKeys;       // keys down as the program was told
bool swallowedUp[SDL_NUM_SCANCODES]; // the key's release belongs to a swallowed press (Alt+Enter)
uint16_t pointerButtons;             // mouse buttons down, driver bits
uint8_t presentedVideo[ScreenBytes]; // video memory as last presented
uint8_t presentFrame[ScreenBytes];   // the frame being presented, cursor drawn in
uint32_t presentPixels[ScreenBytes]; // and through the DAC, for the texture
uint16_t presentedCursor[3];         // cursor x, y and counter as last presented
bool presentNeeded = true;           // something besides video memory changed the picture
uint64_t lastCheckNs;                // host time of the last look for changes
std::chrono::steady_clock::time_point clockStart;   // the zero of NowNs
bool clockStarted;                   // clockStart is set
bool machineClockRunning;            // the program has waited or shown a frame: the clock runs
uint64_t machineClockZeroNs;         // NowNs when it started

constexpr uint64_t CheckIntervalNs = 16'000'000;   // looks for changes at most this often
constexpr uint64_t IdleWaitNs = 100'000'000;       // a wait with nothing due looks at the signals this often

uint64_t NowNs() {
    if (!clockStarted) {
        clockStarted = true;
        clockStart = std::chrono::steady_clock::now();
    }
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - clockStart).count());
}
}  // namespace

//-----------------------------------------------------------------------------
// [Clock]
//-----------------------------------------------------------------------------
// The machine clock stands at 0 through the program's start-up and runs from its first
// wait or frame copy, so the time spent loading and opening the window is no backlog of
// timer ticks (on the headless machine start-up takes no time either).
uint64_t WindowClock() {
    if (!machineClockRunning) return 0;
    return uint64_t((unsigned __int128)(NowNs() - machineClockZeroNs) * PitClockHz / 1000000000u);
}

namespace {
void StartMachineClock() {
    if (machineClockRunning) return;
    machineClockZeroNs = NowNs();
    machineClockRunning = true;
}
}  // namespace

//-----------------------------------------------------------------------------
// [Keyboard]
//-----------------------------------------------------------------------------
namespace {
struct KeyCode {
    SDL_Scancode scancode;
    uint8_t prefix;   // 0xE0 for the grey keys, else 0
    uint8_t code;     // set 1 make code
};

constexpr KeyCode KeyCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0, 0x01},       {SDL_SCANCODE_1, 0, 0x02},
    {SDL_SCANCODE_2, 0, 0x03},            {SDL_SCANCODE_3, 0, 0x04},
    {SDL_SCANCODE_4, 0, 0x05},            {SDL_SCANCODE_5, 0, 0x06},
    {SDL_SCANCODE_6, 0, 0x07},            {SDL_SCANCODE_7, 0, 0x08},
    {SDL_SCANCODE_8, 0, 0x09},            {SDL_SCANCODE_9, 0, 0x0A},
    {SDL_SCANCODE_0, 0, 0x0B},            {SDL_SCANCODE_MINUS, 0, 0x0C},
    {SDL_SCANCODE_EQUALS, 0, 0x0D},       {SDL_SCANCODE_BACKSPACE, 0, 0x0E},
    {SDL_SCANCODE_TAB, 0, 0x0F},          {SDL_SCANCODE_Q, 0, 0x10},
    {SDL_SCANCODE_W, 0, 0x11},            {SDL_SCANCODE_E, 0, 0x12},
    {SDL_SCANCODE_R, 0, 0x13},            {SDL_SCANCODE_T, 0, 0x14},
    {SDL_SCANCODE_Y, 0, 0x15},            {SDL_SCANCODE_U, 0, 0x16},
    {SDL_SCANCODE_I, 0, 0x17},            {SDL_SCANCODE_O, 0, 0x18},
    {SDL_SCANCODE_P, 0, 0x19},            {SDL_SCANCODE_LEFTBRACKET, 0, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0, 0x1B}, {SDL_SCANCODE_RETURN, 0, 0x1C},
    {SDL_SCANCODE_LCTRL, 0, 0x1D},        {SDL_SCANCODE_A, 0, 0x1E},
    {SDL_SCANCODE_S, 0, 0x1F},            {SDL_SCANCODE_D, 0, 0x20},
    {SDL_SCANCODE_F, 0, 0x21},            {SDL_SCANCODE_G, 0, 0x22},
    {SDL_SCANCODE_H, 0, 0x23},            {SDL_SCANCODE_J, 0, 0x24},
    {SDL_SCANCODE_K, 0, 0x25},            {SDL_SCANCODE_L, 0, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0, 0x27},    {SDL_SCANCODE_APOSTROPHE, 0, 0x28},
    {SDL_SCANCODE_GRAVE, 0, 0x29},        {SDL_SCANCODE_LSHIFT, 0, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0, 0x2B},    {SDL_SCANCODE_Z, 0, 0x2C},
    {SDL_SCANCODE_X, 0, 0x2D},            {SDL_SCANCODE_C, 0, 0x2E},
    {SDL_SCANCODE_V, 0, 0x2F},            {SDL_SCANCODE_B, 0, 0x30},
    {SDL_SCANCODE_N, 0, 0x31},            {SDL_SCANCODE_M, 0, 0x32},
    {SDL_SCANCODE_COMMA, 0, 0x33},        {SDL_SCANCODE_PERIOD, 0, 0x34},
    {SDL_SCANCODE_SLASH, 0, 0x35},        {SDL_SCANCODE_RSHIFT, 0, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0, 0x37},  {SDL_SCANCODE_LALT, 0, 0x38},
    {SDL_SCANCODE_SPACE, 0, 0x39},        {SDL_SCANCODE_CAPSLOCK, 0, 0x3A},
    {SDL_SCANCODE_F1, 0, 0x3B},           {SDL_SCANCODE_F2, 0, 0x3C},
    {SDL_SCANCODE_F3, 0, 0x3D},           {SDL_SCANCODE_F4, 0, 0x3E},
    {SDL_SCANCODE_F5, 0, 0x3F},           {SDL_SCANCODE_F6, 0, 0x40},
    {SDL_SCANCODE_F7, 0, 0x41},           {SDL_SCANCODE_F8, 0, 0x42},
    {SDL_SCANCODE_F9, 0, 0x43},           {SDL_SCANCODE_F10, 0, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0, 0x46},
    {SDL_SCANCODE_KP_7, 0, 0x47},         {SDL_SCANCODE_KP_8, 0, 0x48},
    {SDL_SCANCODE_KP_9, 0, 0x49},         {SDL_SCANCODE_KP_MINUS, 0, 0x4A},
    {SDL_SCANCODE_KP_4, 0, 0x4B},         {SDL_SCANCODE_KP_5, 0, 0x4C},
    {SDL_SCANCODE_KP_6, 0, 0x4D},         {SDL_SCANCODE_KP_PLUS, 0, 0x4E},
    {SDL_SCANCODE_KP_1, 0, 0x4F},         {SDL_SCANCODE_KP_2, 0, 0x50},
    {SDL_SCANCODE_KP_3, 0, 0x51},         {SDL_SCANCODE_KP_0, 0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0, 0x53},    {SDL_SCANCODE_NONUSBACKSLASH, 0, 0x56},
    {SDL_SCANCODE_F11, 0, 0x57},          {SDL_SCANCODE_F12, 0, 0x58},
    {SDL_SCANCODE_KP_ENTER, 0xE0, 0x1C},  {SDL_SCANCODE_RCTRL, 0xE0, 0x1D},
    {SDL_SCANCODE_KP_DIVIDE, 0xE0, 0x35}, {SDL_SCANCODE_RALT, 0xE0, 0x38},
    {SDL_SCANCODE_HOME, 0xE0, 0x47},      {SDL_SCANCODE_UP, 0xE0, 0x48},
    {SDL_SCANCODE_PAGEUP, 0xE0, 0x49},    {SDL_SCANCODE_LEFT, 0xE0, 0x4B},
    {SDL_SCANCODE_RIGHT, 0xE0, 0x4D},     {SDL_SCANCODE_END, 0xE0, 0x4F},
    {SDL_SCANCODE_DOWN, 0xE0, 0x50},      {SDL_SCANCODE_PAGEDOWN, 0xE0, 0x51},
    {SDL_SCANCODE_INSERT, 0xE0, 0x52},    {SDL_SCANCODE_DELETE, 0xE0, 0x53},
    {SDL_SCANCODE_LGUI, 0xE0, 0x5B},      {SDL_SCANCODE_RGUI, 0xE0, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0xE0, 0x5D},
};
static_assert(sizeof KeyCodes / sizeof KeyCodes[0] == 103, "one row per key but Print Screen and Pause");

// The two keys that send sequences of their own.
constexpr uint8_t PauseBytes[] = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};   // on press only
constexpr uint8_t PrintScreenDown[] = {0xE0, 0x2A, 0xE0, 0x37};
constexpr uint8_t PrintScreenUp[] = {0xE0, 0xB7, 0xE0, 0xAA};

void SendBytes(const uint8_t* bytes, int count) {
    InjectKeyboardBytes(bytes, count);
}

void SendKey(uint8_t prefix, uint8_t code) {
    const uint8_t bytes[2] = {prefix, code};
    if (prefix != 0) {
        SendBytes(bytes, 2);
    } else {
        SendBytes(bytes + 1, 1);
    }
}

void ReleaseAllKeys() {
    for (const HeldKey& k : heldKeys) SendKey(k.prefix, uint8_t(k.code | 0x80));
    heldKeys.clear();
}

void ToggleFullscreen() {
    if (window == nullptr) return;
    fullscreen = !fullscreen;
    if (!fullscreen && fullscreenOwn) {
        fullscreenOwn = false;
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowedPlace.w, windowedPlace.h);
        SDL_SetWindowPosition(window, windowedPlace.x, windowedPlace.y);
    } else {
        if (fullscreen) {
            SDL_GetWindowPosition(window, &windowedPlace.x, &windowedPlace.y);
            SDL_GetWindowSize(window, &windowedPlace.w, &windowedPlace.h);
        }
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        fullscreenCheckNs = fullscreen ? NowNs() + 250'000'000 : 0;
    }
    presentNeeded = true;
}

// Without a window manager nobody carries out a fullscreen request, while SDL already
// believes the window has the desktop's size. Where the window's real size says so, the
// request is taken back and the window covers the desktop by itself, borderless.
void CheckFullscreenTook() {
    if (fullscreenCheckNs == 0 || NowNs() < fullscreenCheckNs || window == nullptr) return;
    fullscreenCheckNs = 0;
    int believedW = 0, believedH = 0, realW = 0, realH = 0;
    SDL_GetWindowSize(window, &believedW, &believedH);
    if (!fullscreen || !RealWindowSize(window, realW, realH) || (realW == believedW && realH == believedH)) return;
    SDL_Rect desktop{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &desktop) != 0) return;
    SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, desktop.x, desktop.y);
    SDL_SetWindowSize(window, desktop.w, desktop.h);
    fullscreenOwn = true;
    presentNeeded = true;
}

void HandleKey(SDL_Scancode sc, bool down, bool repeat, bool alt) {
    if (sc < 0 || sc >= SDL_NUM_SCANCODES) return;
    const bool replayed = Replaying();   // a replay's keys come from its record
    // Alt+Enter and Alt+keypad Enter belong to the window, not to the program; so does
    // Alt+V, the HD view's switch.
    if (down && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && alt) {
        if (!repeat) ToggleFullscreen();
        swallowedUp[sc] = true;
        return;
    }
    if (down && sc == SDL_SCANCODE_V && alt) {
        if (!repeat) {
            HdViewToggle();
            presentNeeded = true;
        }
        swallowedUp[sc] = true;
        return;
    }
    if (!down && swallowedUp[sc]) {
        swallowedUp[sc] = false;
        return;
    }
    if (replayed) return;
    if (sc == SDL_SCANCODE_PAUSE) {
        if (down && !repeat) SendBytes(PauseBytes, int(sizeof PauseBytes));
        return;
    }
    if (sc == SDL_SCANCODE_PRINTSCREEN) {
        if (down) {
            SendBytes(PrintScreenDown, int(sizeof PrintScreenDown));
        } else {
            SendBytes(PrintScreenUp, int(sizeof PrintScreenUp));
        }
        return;
    }
    for (const KeyCode& k : KeyCodes) {
        if (k.scancode != sc) continue;
        if (down) {
            // A repeat of the system's key repeat is the keyboard's typematic make code.
            SendKey(k.prefix, k.code);
            bool held = false;
            for (const HeldKey& h : heldKeys) held = held || h.scancode == sc;
            if (!held) heldKeys.push_back({sc, k.prefix, k.code});
        } else {
            bool held = false;
            for (size_t i = 0; i < heldKeys.size(); ++i) {
                if (heldKeys[i].scancode == sc) {
                    heldKeys.erase(heldKeys.begin() + long(i));
                    held = true;
                    break;
                }
            }
            if (held) SendKey(k.prefix, uint8_t(k.code | 0x80));
        }
        return;
    }
}
}  // namespace

void WindowKeyEvent(int scancode, bool down, bool repeat, bool alt) {
    HandleKey(SDL_Scancode(scancode), down, repeat, alt);
}

void WindowFocusLost() {
    ReleaseAllKeys();
    PadReleaseAll();
    if (pointerButtons != 0) {
        pointerButtons = 0;
        InjectMouseEvent(MouseDriverX(), MouseDriverY(), 0);
    }
}

//-----------------------------------------------------------------------------
// [Pointer]
//-----------------------------------------------------------------------------
namespace {
void HandlePointer(int windowX, int windowY) {
    if (window == nullptr || (renderer == nullptr && !cpuPath) || Replaying()) return;
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    if (cpuPath) {
        SDL_GetWindowSizeInPixels(window, &ow, &oh);   // the window surface's size
    } else {
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
    }
    if (ww <= 0 || wh <= 0) return;
    // Window coordinates are points; the output has real pixels (HiDPI).
    const int px = int(int64_t(windowX) * ow / ww);
    const int py = int(int64_t(windowY) * oh / wh);
    uint16_t x640 = 0, y = 0;
    PointerToDriver(px, py, PlaceFrame(ow, oh, Settings().scale), x640, y);
    InjectMouseEvent(x640, y, pointerButtons);
}

// Wheel notches as the driver counts them: right and away from the user positive,
// whichever way the system's "natural scrolling" turns them.
void HandleWheel(const SDL_MouseWheelEvent& wheel) {
    if (window == nullptr || Replaying()) return;
    int dx = wheel.x, dy = wheel.y;
    if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
        dx = -dx;
        dy = -dy;
    }
    if (dx == 0 && dy == 0) return;
    InjectWheelEvent(int16_t(std::clamp(dx, -127, 127)), int16_t(std::clamp(dy, -127, 127)));
}

uint16_t ButtonBit(uint8_t sdlButton) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// The host's pointer is hidden over the window: the game shows none, and the mouse driver
// draws its own cursor into the picture.
void ApplySystemCursor() {
    if (videoUp && !WindowDisplayLost()) SDL_ShowCursor(window != nullptr ? SDL_DISABLE : SDL_ENABLE);
}
}  // namespace

void WindowMouseDriverReset() {
    ApplySystemCursor();
}

//-----------------------------------------------------------------------------
// [Presentation]
//-----------------------------------------------------------------------------
namespace {
void UpdateScaledTexture(int width, int height) {
    if (scaledTexture != nullptr && scaledWidth == width && scaledHeight == height) return;
    if (scaledTexture != nullptr) SDL_DestroyTexture(scaledTexture);
    scaledTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    scaledWidth = width;
    scaledHeight = height;
    if (scaledTexture != nullptr) SDL_SetTextureScaleMode(scaledTexture, SDL_ScaleModeLinear);
}

void NotePresented() {
    memcpy(presentedVideo, VideoMemory(), ScreenBytes);
    presentedCursor[0] = MouseDriverX();
    presentedCursor[1] = MouseDriverY();
    presentedCursor[2] = uint16_t(MouseDriverCursorCounter());
    presentNeeded = false;
}

// The HD view's factor for an output of this many real pixels: the whole multiple of the
// frame that fits where the frame goes.
void NoteOutputSize(int outputWidth, int outputHeight) {
    const FramePlacement place = PlaceFrame(outputWidth, outputHeight, Settings().scale);
    HdViewSetWindowFactor(std::min(place.width / ScreenWidth, place.height / ScreenHeight));
}

// The HD view's picture of the frame being presented into hdPicture; its factor, 0 when
// the frame shown has no HD layer.
int ComposeHdPicture() {
    const int k = HdViewShownFactor();
    if (k == 0) return 0;
    hdPicture.resize(size_t(ScreenBytes) * size_t(k) * size_t(k));
    ComposeHdFrame(presentFrame, hdPicture.data());
    return k;
}

// Draws the HD view's picture (factor k) into the renderer's target rectangle.
void RenderHdPicture(int k, const uint32_t* colour, const SDL_Rect& target) {
    const int width = ScreenWidth * k, height = ScreenHeight * k;
    if (hdTexture == nullptr || hdTextureWidth != width || hdTextureHeight != height) {
        if (hdTexture != nullptr) SDL_DestroyTexture(hdTexture);
        hdTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        hdTextureWidth = width;
        hdTextureHeight = height;
    }
    if (hdTexture == nullptr) return;
    SDL_SetTextureScaleMode(hdTexture,
                            Settings().scale == ScaleMode::Aspect ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    hdPixels.resize(hdPicture.size());
    for (size_t i = 0; i < hdPicture.size(); ++i) hdPixels[i] = colour[hdPicture[i]];
    SDL_UpdateTexture(hdTexture, nullptr, hdPixels.data(), width * 4);
    SDL_RenderCopy(renderer, hdTexture, nullptr, &target);
}

void Present() {
    if (WindowDisplayLost()) return;
    if (cpuPath) {
        if (window == nullptr) return;
        uint8_t dac[768];
        ComposeFrame(presentFrame);
        GetDacColours(0, 256, dac);
        TakeDacChanged();
        int ow = 0, oh = 0;
        SDL_GetWindowSizeInPixels(window, &ow, &oh);
        NoteOutputSize(ow, oh);
        if (const int k = ComposeHdPicture(); k != 0) {
            CpuPresentSized(window, hdPicture.data(), ScreenWidth * k, ScreenHeight * k, dac, Settings().scale,
                            wholeNeeded);
        } else {
            CpuPresent(window, presentFrame, dac, Settings().scale, wholeNeeded);
        }
        wholeNeeded = false;
        NotePresented();
        return;
    }
    if (renderer == nullptr || frameTexture == nullptr) return;
    uint8_t dac[768];
    ComposeFrame(presentFrame);
    GetDacColours(0, 256, dac);
    TakeDacChanged();
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
        colour[i] = 0xFF000000u | uint32_t(ExpandDacComponent(dac[i * 3])) << 16 |
                    uint32_t(ExpandDacComponent(dac[i * 3 + 1])) << 8 | ExpandDacComponent(dac[i * 3 + 2]);
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer, &ow, &oh);
    NoteOutputSize(ow, oh);
    const FramePlacement place = PlaceFrame(ow, oh, Settings().scale);
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (const int k = ComposeHdPicture(); k != 0) {
        RenderHdPicture(k, colour, target);
        SDL_RenderPresent(renderer);
        NotePresented();
        return;
    }
    for (int i = 0; i < ScreenBytes; ++i) presentPixels[i] = colour[presentFrame[i]];
    SDL_UpdateTexture(frameTexture, nullptr, presentPixels, ScreenWidth * 4);
    bool drawn = false;
    if (Settings().scale == ScaleMode::Aspect && SDL_RenderTargetSupported(renderer) && target.w > 0 && target.h > 0) {
        // Sharp pixels by a whole-number pre-scale at least the target's size, then a
        // smooth scale down to it.
        const int kx = (target.w + ScreenWidth - 1) / ScreenWidth;
        const int ky = (target.h + ScreenHeight - 1) / ScreenHeight;
        UpdateScaledTexture(ScreenWidth * kx, ScreenHeight * ky);
        if (scaledTexture != nullptr && SDL_SetRenderTarget(renderer, scaledTexture) == 0) {
            SDL_RenderCopy(renderer, frameTexture, nullptr, nullptr);
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderCopy(renderer, scaledTexture, nullptr, &target);
            drawn = true;
        }
    }
    if (!drawn) SDL_RenderCopy(renderer, frameTexture, nullptr, &target);
    SDL_RenderPresent(renderer);
    NotePresented();
}

// Video memory, the DAC or the cursor differ from the picture last presented.
bool PictureChanged() {
    if (TakeDacChanged()) presentNeeded = true;
    return presentNeeded || presentedCursor[0] != MouseDriverX() || presentedCursor[1] != MouseDriverY() ||
           presentedCursor[2] != uint16_t(MouseDriverCursorCounter()) ||
           memcmp(presentedVideo, VideoMemory(), ScreenBytes) != 0;
}

// Presents when the picture changed, at most every CheckIntervalNs. Returns the
// nanoseconds until a changed picture that had to wait may be presented, else 0.
uint64_t PresentIfChanged() {
    if (window == nullptr) return 0;
    const uint64_t now = NowNs();
    if (now - lastCheckNs < CheckIntervalNs) return PictureChanged() ? lastCheckNs + CheckIntervalNs - now : 0;
    lastCheckNs = now;
    if (PictureChanged()) Present();
    return 0;
}
}  // namespace

//-----------------------------------------------------------------------------
// [Window]
//-----------------------------------------------------------------------------
namespace {
void CloseWindow() {
    ReleaseAllKeys();
    PadReleaseAll();
    if (WindowDisplayLost()) {
        // The display is gone: what SDL holds for it is left to the end of the process.
        scaledTexture = nullptr;
        frameTexture = nullptr;
        renderer = nullptr;
        window = nullptr;
    }
    fullscreenOwn = false;
    fullscreenCheckNs = 0;
    if (hdTexture != nullptr && renderer != nullptr) SDL_DestroyTexture(hdTexture);
    hdTexture = nullptr;
    if (scaledTexture != nullptr) SDL_DestroyTexture(scaledTexture);
    if (frameTexture != nullptr) SDL_DestroyTexture(frameTexture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    scaledTexture = nullptr;
    frameTexture = nullptr;
    renderer = nullptr;
    window = nullptr;
    fullscreen = false;
    cpuPath = false;
    CpuPresentStop();
}

// The renderer for the GPU path: accelerated and in step with the display where there is
// one, SDL's software renderer otherwise.
bool OpenRenderer(std::string& error) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) {
        error = SDL_GetError();
        return false;
    }
    frameTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                     ScreenHeight);
    if (frameTexture == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetTextureScaleMode(frameTexture, SDL_ScaleModeNearest);
    SDL_RendererInfo info{};
    rendererVsync = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    return true;
}

// Picks the way the picture reaches the display (VW_PRESENT): the processor path where the
// renderer would rasterise in software anyway (or where no answer came to which renderer
// that is), or where it is asked for. The renderer is asked about in a process of its own:
// one opened here would leave the OpenGL stack loaded for the rest of the run.
bool ChoosePresentPath(std::string& error) {
    const PresentPath wanted = Settings().present;
    bool tryCpu = wanted == PresentPath::Cpu;
    if (wanted == PresentPath::Auto) {
        RendererReport report;
        tryCpu = !AskRenderer(SDL_GetCurrentVideoDriver(), report) ||
                 SoftwareRasteriser(report.renderer.c_str(), report.glRenderer.c_str());
    }
    if (tryCpu) {
        std::string reason;
        if (CpuPresentStart(window, reason)) {
            cpuPath = true;
            wholeNeeded = true;
            return true;
        }
        if (wanted == PresentPath::Cpu)
            PlatformMessage("VW_PRESENT=cpu: the window has no surface to draw on (" + reason +
                            "); presenting through the renderer");
    }
    return OpenRenderer(error);
}

// Starts SDL's video on a window system: X11 where DISPLAY is set, Wayland where
// WAYLAND_DISPLAY is set, or whatever SDL_VIDEODRIVER names. SDL's own fallbacks without a
// display (offscreen, dummy) would show nothing, so they do not count as a window.
bool StartVideo(std::string& error) {
    if (const char* chosen = getenv("SDL_VIDEODRIVER"); chosen != nullptr && *chosen != 0) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        error = SDL_GetError();
        return false;
    }
    const char* display = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    for (const char* driver : {"x11", "wayland"}) {
        const char* variable = driver[0] == 'x' ? display : wayland;
        if (variable == nullptr || *variable == 0) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        error = SDL_GetError();
    }
    return false;
}

// The program's title, or the machine's own: "Vektorwhirl - PROGRAM".
std::string WindowTitle() {
    if (!ProgramWindowTitle().empty()) return ProgramWindowTitle();
    std::string title = "Vektorwhirl";
    std::string program = ParamStr(0);
    if (const size_t slash = program.rfind('/'); slash != std::string::npos) program.erase(0, slash + 1);
    if (!program.empty()) title += " - " + program;
    return title;
}

bool OpenWindow(std::string& error) {
    if (window != nullptr) return true;
    if (!videoUp) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");   // Ctrl+C stays ours
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        ChooseWindowClass();
        if (!StartVideo(error)) return false;
        videoUp = true;
        GamepadsStart();
    }
    // Three times the 4:3 picture, smaller when the desktop is small.
    int scale = 3;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        while (scale > 1 && (320 * scale > desktop.w * 9 / 10 || 240 * scale > desktop.h * 9 / 10)) --scale;
    }
    window = SDL_CreateWindow(WindowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * scale,
                              240 * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    if (!ChoosePresentPath(error)) {
        CloseWindow();
        return false;
    }
    WatchWindowDisplay(window);   // after the renderer, which may have made the window anew
    if (!ProgramWindowTitle().empty()) WindowTitleChanged();
    SetProgramIcon(window);
    SDL_ShowWindow(window);
    SDL_DisplayMode mode{};
    const int rate = SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;   // 0: not known
    pacing = StartFramePacing(cpuPath, rendererVsync, rate);
    ApplySystemCursor();
    presentNeeded = true;
    return true;
}
}  // namespace

void WindowVideoModeChanged(uint8_t mode) {
    if (mode != 0x13) {
        CloseWindow();
        return;
    }
    std::string error;
    if (!OpenWindow(error)) {
        PlatformMessage("Cannot open a window (no display?): " + error +
                        ". Set VW_MACHINE=headless to run without one.");
        Halt(1);
    }
    Present();
}

void WindowTitleChanged() {
    if (window == nullptr || WindowDisplayLost()) return;
    const std::string title = WindowTitle();
    SDL_SetWindowTitle(window, title.c_str());
    SetX11WindowTitle(window, title.c_str());
}

void WindowChildRunning(bool running) {
    if (window == nullptr || WindowDisplayLost()) return;
    if (running) {
        SDL_HideWindow(window);
        return;
    }
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);   // keys, text, pointer and wheel meant for the child
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    presentNeeded = true;
    wholeNeeded = true;
    Present();
}

void WindowShutdown() {
    CloseWindow();
    if (videoUp && WindowDisplayLost()) videoUp = false;
    if (videoUp) {
        videoUp = false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
}

//-----------------------------------------------------------------------------
// [Safe points]
//-----------------------------------------------------------------------------
namespace {
bool displayLossPassedOn;   // the loss of the display has been passed on as a close

void PumpEvents() {
    if (!videoUp) return;
    if (WindowDisplayLost()) {
        // The program ends through its shutdown, as for the close button; but nobody can be
        // asked anything now, so the request is the host's.
        if (!displayLossPassedOn) RequestClose(CloseReason::Host);
        displayLossPassedOn = true;
        return;
    }
    CheckFullscreenTook();
    if (window != nullptr && NowNs() - windowCheckNs >= 500'000'000) {
        // A window destroyed from outside shows only when it is asked about.
        windowCheckNs = NowNs();
        int w = 0, h = 0;
        RealWindowSize(window, w, h);
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            InjectCloseEvent();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) InjectCloseEvent();
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) WindowFocusLost();
            presentNeeded = true;
            wholeNeeded = true;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            HandleKey(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.repeat != 0,
                      (event.key.keysym.mod & KMOD_ALT) != 0);
            break;
        case SDL_MOUSEMOTION:
            HandlePointer(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEWHEEL:
            HandleWheel(event.wheel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                pointerButtons = uint16_t(pointerButtons | ButtonBit(event.button.button));
            } else {
                pointerButtons = uint16_t(pointerButtons & ~ButtonBit(event.button.button));
            }
            HandlePointer(event.button.x, event.button.y);
            break;
        default:
            // Pads coming and going, buttons, sticks and triggers; a replay's keys come
            // from its record.
            if (!Replaying()) GamepadEvent(event);
            break;
        }
    }
}
}  // namespace

void WindowSafePoint() {
    // Time moves for the program only at its waits and frame copies, as on the headless
    // machine: a file or console call delivers nothing that has come since.
    PumpEvents();
    DeliverDue(LastDeliveryClock());
    PresentIfChanged();
}

namespace {
// Sleeps until the machine clock reaches target, keeping the window alive; a close of
// the window ends a long sleep early when closable. The last two milliseconds are slept
// on the clock, so that a paced frame ends where it should.
void SleepUntil(uint64_t target, bool closable) {
    for (uint64_t now = WindowClock(); now < target; now = WindowClock()) {
        if (closable && CloseRequested()) return;
        const uint64_t ns = uint64_t((unsigned __int128)(target - now) * 1000000000u / PitClockHz) + 1;
        const uint64_t step = std::min<uint64_t>(ns, IdleWaitNs);   // the signals at least this often
        if (window != nullptr && step >= 2'000'000 && !WindowDisplayLost()) {
            SDL_WaitEventTimeout(nullptr, int(step / 1'000'000) - 1);
            PumpEvents();
            PresentIfChanged();
        } else {
            timespec pause{0, long(step)};
            nanosleep(&pause, nullptr);
            if (window != nullptr) PumpEvents();
        }
    }
}

// The tick boundary at or before the clock, never before what was delivered last.
uint64_t DeliveryStop(uint64_t clock) {
    return std::max(LastDeliveryClock(), clock - clock % ClocksPerTick);
}
}  // namespace

namespace {
// On the processor path, and with a renderer that cannot wait for the vertical blank,
// presenting does not wait for the display: the frame's wait does, so that frames are
// shown at the display's rate and not faster.
// A replay's frames are paced by their record instead.
void PaceShownFrame() {
    if (window == nullptr || Replaying()) return;
    SleepUntil(PaceFrame(pacing, WindowClock(), TimerProgrammedAt(), TimerDivisorInUse()), true);
}
}  // namespace

void WindowShowFrame() {
    StartMachineClock();
    PumpEvents();
    if (window != nullptr) {
        Present();
        PaceShownFrame();
        lastCheckNs = NowNs();
    }
    PumpEvents();
    if (!Replaying()) {
        DeliverDue(DeliveryStop(WindowClock()));
        return;
    }
    // The frame ends at its recorded tick; a slower machine only falls behind.
    const uint64_t due = std::max(LastDeliveryClock(), ReplayFrameDue());
    SleepUntil(due, true);
    DeliverDue(due);
    ReplayFrameTaken();
}

void WindowWait() {
    if (DeliveryRunning()) return;   // a handler never waits for another interrupt
    StartMachineClock();
    PumpEvents();
    const uint64_t at = LastDeliveryClock();
    if (DeliverDue(at) > 0) {
        PresentIfChanged();
        return;
    }
    ReplayCheckWait(at);
    PresentIfChanged();
    // As on the headless machine: on to the next thing due, a timer tick or a queued
    // event (beyond the next tick boundary, on to the boundary after it). Input that
    // comes meanwhile falls due at the next tick boundary and so ends the sleep there;
    // with nothing coming the program sleeps until its next timer tick.
    // Behind the real clock that takes no sleep, so the program catches up a step a wait.
    uint64_t next = WaitEnd(at);
    for (uint64_t now = WindowClock(); now < next && !CloseRequested(); now = WindowClock()) {
        const uint64_t ns = uint64_t((unsigned __int128)(next - now) * 1000000000u / PitClockHz) + 1;
        uint64_t step = std::min<uint64_t>(ns, IdleWaitNs);   // the signals at least this often
        const uint64_t held = PresentIfChanged();   // a changed picture waiting to be shown
        if (held != 0) step = std::min(step, held);
        if (window != nullptr && step >= 2'000'000 && !WindowDisplayLost()) {
            SDL_WaitEventTimeout(nullptr, int(step / 1'000'000) - 1);
        } else {
            timespec pause{0, long(step)};
            nanosleep(&pause, nullptr);
        }
        PumpEvents();
        next = WaitEnd(at);
    }
    DeliverDue(next);
    PresentIfChanged();
}
