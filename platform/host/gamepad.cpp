// platform/host/gamepad.cpp -- game pads through SDL's game controller interface: pads plugged
// in before or during the run are opened as SDL reports them (any pad SDL's controller
// database, or SDL_GAMECONTROLLERCONFIG, knows), and their buttons and axes go to
// padkeys, which turns them into keys. Scripts plug in virtual pads (SDL's virtual
// joysticks) that take the same road.
//
// Sections: [State] [Pads] [Script pads] [Start and end]
#include <SDL.h>

#include <string>

#include "platform/host/inside.h"
#include "platform/host/padkeys.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"

static_assert(SDL_CONTROLLER_BUTTON_MAX == PadButtonCount, "padkeys numbers the buttons as SDL does");
static_assert(SDL_CONTROLLER_AXIS_MAX == PadAxisCount, "padkeys numbers the axes as SDL does");
static_assert(int(PadControl::DPadUp) == SDL_CONTROLLER_BUTTON_DPAD_UP &&
                  int(PadControl::Touchpad) == SDL_CONTROLLER_BUTTON_TOUCHPAD,
              "padkeys numbers the buttons as SDL does");
static_assert(int(PadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT, "padkeys numbers the axes as SDL does");

//-----------------------------------------------------------------------------
// [State]
//-----------------------------------------------------------------------------
namespace {
struct OpenPad {
    SDL_GameController* controller;   // open, or nullptr for a free entry
    SDL_JoystickID id;                // its instance id, the pad's id in padkeys
};

bool padsUp;                                 // SDL's game controller interface is started
bool padsUnavailable;                        // it could not be started: no pads this run
OpenPad openPads[PadSlots];                  // the pads in use
SDL_Joystick* scriptPads[ScriptPads + 1];    // a script's virtual pads by number, open to be moved
}  // namespace

//-----------------------------------------------------------------------------
// [Pads]
//-----------------------------------------------------------------------------
namespace {
void OpenDevice(int deviceIndex) {
    // The headless machine's runs are repeatable: real pads stay out of them.
    if (HeadlessMachine() && !SDL_JoystickIsVirtual(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    OpenPad* free = nullptr;
    for (OpenPad& p : openPads) {
        if (p.controller != nullptr && p.id == id) return;   // already open
        if (p.controller == nullptr && free == nullptr) free = &p;
    }
    if (free == nullptr) return;   // all slots taken
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    if (!PadPlugged(id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    free->controller = controller;
    free->id = id;
}

void CloseDevice(SDL_JoystickID id) {
    PadUnplugged(id);
    for (OpenPad& p : openPads) {
        if (p.controller != nullptr && p.id == id) {
            SDL_GameControllerClose(p.controller);
            p.controller = nullptr;
        }
    }
}
}  // namespace

void GamepadEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        OpenDevice(event.cdevice.which);   // a device index here
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        CloseDevice(event.cdevice.which);   // an instance id from here on
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        PadButton(event.cbutton.which, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_CONTROLLERAXISMOTION:
        PadAxisMoved(event.caxis.which, event.caxis.axis, event.caxis.value);
        break;
    default:
        break;
    }
}

void GamepadsPoll() {
    if (!padsUp) return;
    SDL_GameControllerUpdate();
    // Joystick and controller events only: the window's events stay for the window machine.
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_FINGERDOWN - 1) > 0) GamepadEvent(event);
}

//-----------------------------------------------------------------------------
// [Script pads]
//-----------------------------------------------------------------------------
namespace {
// The raw axis value of a virtual pad that SDL's controller reports as value: sticks pass
// unchanged; a trigger's full raw range -32768..32767 is reported as 0..32767, as
// (raw + 32768) * 32767 / 65535 rounded down.
int16_t RawAxisValue(int axis, int32_t value) {
    if (axis != SDL_CONTROLLER_AXIS_TRIGGERLEFT && axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return int16_t(value);
    const int64_t raw = (int64_t(value) * 65535 + 32766) / 32767 - 32768;
    return int16_t(raw > 32767 ? 32767 : raw);
}

void ScriptMessage(int pad, const std::string& text) {
    PlatformMessage("VW_SCRIPT: pad " + std::to_string(pad) + " " + text);
}

void PlugScriptPad(int pad) {
    if (scriptPads[pad] != nullptr) {
        ScriptMessage(pad, "is plugged in already");
        return;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const std::string name = "Vektorwhirl script pad " + std::to_string(pad);
    desc.name = name.c_str();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (joystick == nullptr) {
        ScriptMessage(pad, std::string("cannot be plugged in: ") + SDL_GetError());
        return;
    }
    // Triggers at rest.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    scriptPads[pad] = joystick;
}

void UnplugScriptPad(int pad) {
    SDL_Joystick* joystick = scriptPads[pad];
    scriptPads[pad] = nullptr;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
}
}  // namespace

void GamepadScriptAction(const MachineEvent& event) {
    GamepadsStart();
    if (!padsUp) return;
    const int pad = event.pad;
    if (pad < 1 || pad > ScriptPads) return;
    if (event.padAction == PadAction::Plug) {
        // A script's pads play whether or not the window has the focus (SDL ignores the
        // presses of pads while it has not), so that a scripted run does the same every time.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        PlugScriptPad(pad);
    } else if (scriptPads[pad] == nullptr) {
        ScriptMessage(pad, "is not plugged in");
        return;
    } else if (event.padAction == PadAction::Unplug) {
        UnplugScriptPad(pad);
    } else if (event.padAction == PadAction::Axis) {
        SDL_JoystickSetVirtualAxis(scriptPads[pad], event.padPart, RawAxisValue(event.padPart, event.padValue));
    } else {
        SDL_JoystickSetVirtualButton(scriptPads[pad], event.padPart, event.padAction == PadAction::Down ? 1 : 0);
    }
    GamepadsPoll();
}

//-----------------------------------------------------------------------------
// [Start and end]
//-----------------------------------------------------------------------------
void GamepadsStart() {
    if (padsUp || padsUnavailable) return;
    LoadPadMapping();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");   // Ctrl+C stays ours
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        padsUnavailable = true;
        PlatformMessage(std::string("Game pads are not available: ") + SDL_GetError());
        return;
    }
    padsUp = true;
    GamepadsPoll();   // the pads plugged in already
}

void GamepadsShutdown() {
    if (!padsUp) return;
    PadReleaseAll();
    for (int pad = 1; pad <= ScriptPads; ++pad)
        if (scriptPads[pad] != nullptr) UnplugScriptPad(pad);
    for (OpenPad& p : openPads) {
        if (p.controller != nullptr) {
            PadUnplugged(p.id);
            SDL_GameControllerClose(p.controller);
            p.controller = nullptr;
        }
    }
    padsUp = false;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}
