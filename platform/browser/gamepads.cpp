// platform/browser/gamepads.cpp -- game pads through the browser's Gamepad API, looked at
// at safe points, and a script's virtual pads, both handed to padkeys (which turns them
// into keys by the same mapping and rules as on the other machines).
//
// Only pads with the browser's "standard" mapping are taken: their buttons and axes have
// known places (button 0 the bottom face button, 12..15 the D-pad, 6 and 7 the triggers;
// axes 0..3 the two sticks). Others are left alone, as SDL leaves alone a pad its
// database does not know. Browsers show a pad to a page only after one of its buttons has
// been pressed. A browser that is asked for pads watches them from then on, which costs a
// page at rest more than all else; the page's "Game pads" choice (web/vw.js) says whether
// to ask, and with it off the pads the page had are unplugged.
//
// Sections: [State] [Browser pads] [Script pads] [Start and end]
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstring>

#include "platform/browser/browser.h"
#include "platform/host/inside.h"
#include "platform/host/padkeys.h"
#include "platform/pc/delivery.h"
#include "platform/pc/machine.h"

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
constexpr int StandardButtons = 17;   // the "standard" mapping's buttons 0..16
constexpr int StandardAxes = 4;       // and its axes

struct BrowserPad {
    bool plugged;                       // handed to padkeys
    bool buttons[StandardButtons];      // as last seen
    int32_t axes[PadAxisCount];         // as last seen, padkeys' ranges
};

bool padsStarted;                        // the mapping is read
bool padsUnsupported;                    // the browser has no Gamepad API
BrowserPad browserPads[PadSlots];        // by the browser's pad index
double lastPollMs;                       // page time of the last look

// The standard mapping's buttons in padkeys' order (the triggers are axes there).
constexpr int8_t ButtonControl[StandardButtons] = {
    int8_t(PadControl::A),           int8_t(PadControl::B),
    int8_t(PadControl::X),           int8_t(PadControl::Y),
    int8_t(PadControl::LeftShoulder), int8_t(PadControl::RightShoulder),
    -1,                              -1,   // the triggers: axes
    int8_t(PadControl::Back),        int8_t(PadControl::Start),
    int8_t(PadControl::LeftStickButton), int8_t(PadControl::RightStickButton),
    int8_t(PadControl::DPadUp),      int8_t(PadControl::DPadDown),
    int8_t(PadControl::DPadLeft),    int8_t(PadControl::DPadRight),
    int8_t(PadControl::Guide),
};
static_assert(sizeof ButtonControl == StandardButtons, "one entry per button of the standard mapping");

// The id padkeys knows a browser pad by; a script's pads have negative ones.
int32_t BrowserPadId(int index) {
    return index + 1;
}

int32_t StickValue(double v) {
    return int32_t(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0));
}

int32_t TriggerValue(double v) {
    return int32_t(std::lround(std::fmax(0.0, std::fmin(1.0, v)) * 32767.0));
}
}  // namespace

//-----------------------------------------------------------------------------
// [Browser pads]
//-----------------------------------------------------------------------------
namespace {
// clang-format off
EM_JS(int, BrowserPadsWanted, (), {
    return Module.vw && Module.vw.padsWanted ? (Module.vw.padsWanted() ? 1 : 0) : 1;
});
// clang-format on

void UnplugBrowserPads() {
    for (int i = 0; i < PadSlots; ++i) {
        if (browserPads[i].plugged) PadUnplugged(BrowserPadId(i));
        browserPads[i] = BrowserPad{};
    }
}
}  // namespace

void BrowserGamepadsPoll() {
    if (!padsStarted || padsUnsupported || HeadlessMachine()) return;
    const double now = emscripten_get_now();
    if (now - lastPollMs < 16) return;
    lastPollMs = now;
    if (!BrowserPadsWanted()) {
        UnplugBrowserPads();
        return;
    }
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) {
        padsUnsupported = true;
        return;
    }
    const int count = emscripten_get_num_gamepads();
    for (int i = 0; i < PadSlots; ++i) {
        BrowserPad& pad = browserPads[i];
        EmscriptenGamepadEvent state{};
        const bool present = i < count && emscripten_get_gamepad_status(i, &state) == EMSCRIPTEN_RESULT_SUCCESS &&
                             state.connected && strcmp(state.mapping, "standard") == 0;
        if (!present) {
            if (pad.plugged) PadUnplugged(BrowserPadId(i));
            pad = BrowserPad{};
            continue;
        }
        if (!pad.plugged) {
            if (!PadPlugged(BrowserPadId(i))) continue;
            pad = BrowserPad{};
            pad.plugged = true;
        }
        for (int b = 0; b < StandardButtons && b < state.numButtons; ++b) {
            const bool down = state.digitalButton[b] != 0;
            if (ButtonControl[b] < 0 || down == pad.buttons[b]) continue;
            pad.buttons[b] = down;
            PadButton(BrowserPadId(i), ButtonControl[b], down);
        }
        int32_t axes[PadAxisCount] = {};
        for (int a = 0; a < StandardAxes && a < state.numAxes; ++a) axes[a] = StickValue(state.axis[a]);
        if (state.numButtons > 7) {
            axes[int(PadAxis::LeftTrigger)] = TriggerValue(state.analogButton[6]);
            axes[int(PadAxis::RightTrigger)] = TriggerValue(state.analogButton[7]);
        }
        for (int a = 0; a < PadAxisCount; ++a) {
            if (axes[a] == pad.axes[a]) continue;
            pad.axes[a] = axes[a];
            PadAxisMoved(BrowserPadId(i), a, axes[a]);
        }
    }
}

void GamepadsPoll() {
    BrowserGamepadsPoll();
}

//-----------------------------------------------------------------------------
// [Script pads] -- straight to padkeys, as SDL's virtual pads reach it on the other machines
//-----------------------------------------------------------------------------
void GamepadScriptAction(const MachineEvent& event) {
    GamepadsStart();
    const int32_t id = -int32_t(event.pad);
    switch (event.padAction) {
    case PadAction::Plug: PadPlugged(id); break;
    case PadAction::Unplug: PadUnplugged(id); break;
    case PadAction::Down: PadButton(id, event.padPart, true); break;
    case PadAction::Up: PadButton(id, event.padPart, false); break;
    case PadAction::Axis: PadAxisMoved(id, event.padPart, event.padValue); break;
    }
}

//-----------------------------------------------------------------------------
// [Start and end]
//-----------------------------------------------------------------------------
void GamepadsStart() {
    if (padsStarted) return;
    padsStarted = true;
    LoadPadMapping();
}

void GamepadsShutdown() {
    PadReleaseAll();
}
