// platform/host/inside.h -- the services the machines share: the files the settings name,
// where the frame goes in an output, captures of the screen, and SDL's game pads. The
// key and pad translation is padkeys.h, the mixer mixer.h. Programs never include this.
//
// Sections: [Setting files] [Frame placement] [Captures] [Game pads]
#pragma once
#include <cstdint>
#include <string>

#include "platform/pc/settings.h"

//-----------------------------------------------------------------------------
// [Setting files] -- settingfile.cpp
//-----------------------------------------------------------------------------
// Files the settings name. Each is opened without blocking and read whole before the
// program starts, up to its cap; anything but a regular file (a pipe too, where pipeAllowed)
// is refused at once, so a FIFO never hangs the start and a device never fills memory.
constexpr uint64_t ScriptFileCap = 64ull << 20;      // VW_SCRIPT: 64 MiB (hours of a record)
constexpr uint64_t PadMappingFileCap = 64ull << 10;  // VW_PAD_MAPPING and gamepad.ini: 64 KiB
enum class SettingFileStatus : uint8_t { Read, Missing, Refused };
// Reads the file at path into text. Missing: it does not exist (why says so). Refused:
// why says what it is instead, or what failed.
SettingFileStatus ReadSettingFile(const std::string& path, uint64_t cap, bool pipeAllowed, std::string& text,
                                  std::string& why);
// What a record (VW_RECORD) may be written over: nothing, or a regular file. Anything
// else (a directory, a FIFO, a device) is refused with why.
bool RecordTargetAllowed(const std::string& path, std::string& why);
// What the sound file (VW_AUDIO) or a capture may be written over: nothing, or a regular
// file that is not a link. A link (wherever it leads), a directory, a FIFO or a device is
// refused with why, which says "what" ("a sound file") goes to a new name or over a
// regular file.
bool OutputTargetAllowed(const std::string& path, const char* what, std::string& why);
// The host path a capture named in a script or a record goes to; false and why when it
// may not be written there. A capture goes only where the program's own files go: a name
// of the current directory (of VW_CAPTURE_DIR, when set), or below it through real
// directories, without ".." and never through a link; over nothing, or a regular file.
bool CapturePath(const std::string& name, std::string& path, std::string& why);

//-----------------------------------------------------------------------------
// [Frame placement] -- placement.cpp
//-----------------------------------------------------------------------------
// Where the 320 x 200 frame goes in an output of this many real pixels.
struct FramePlacement {
    int x, y, width, height;
};
FramePlacement PlaceFrame(int outputWidth, int outputHeight, ScaleMode scale);

// The mouse driver position of a point of the output (real pixels), clamped to the frame.
void PointerToDriver(int px, int py, const FramePlacement& frame, uint16_t& x640, uint16_t& y);

//-----------------------------------------------------------------------------
// [Captures] -- capture.cpp (the browser's: platform/browser/capture.cpp)
//-----------------------------------------------------------------------------
// Writes the picture the user sees: a PNG in mode 13h, the text screen in text mode.
bool CaptureScreen(const std::string& path, std::string& error);

// Writes the HD picture as an indexed PNG with the DAC's colours; in text mode the text
// screen, as CaptureScreen. false with a reason when the HD view shows nothing.
bool CaptureHdScreen(const std::string& path, std::string& error);

//-----------------------------------------------------------------------------
// [Game pads] -- SDL's game controllers as one more keyboard (gamepad.cpp; the mapping and
// the keys held are in padkeys.h)
//-----------------------------------------------------------------------------
union SDL_Event;
struct MachineEvent;   // delivery.h

// Reads the mapping (LoadPadMapping, which ends the program on a bad file) and starts
// SDL's game controller interface, once; the pads plugged in already then arrive. The
// window machine takes every pad; the headless machine only a script's virtual pads, so
// that its runs stay repeatable. Without the interface a line on standard error says so
// and the program carries on without pads.
void GamepadsStart();

// Lets SDL look at the pads and turns what happened into keys, now.
void GamepadsPoll();

// One of SDL's events: controllers coming and going, buttons and axes. Others are ignored.
void GamepadEvent(const SDL_Event& event);

// A script's pad event: plugs in, unplugs or moves one of its virtual pads (SDL's virtual
// joysticks, which reach the program through the same game controller interface as real
// pads), then polls.
void GamepadScriptAction(const MachineEvent& event);

// Closes the pads and SDL's game controller interface.
void GamepadsShutdown();
