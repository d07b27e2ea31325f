// platform/host/padkeys.h -- game pads as one more keyboard: which control of a pad sends
// which key, sticks and triggers pressed and released at a threshold with hysteresis, and
// the keys that all pads hold together. Platform-internal, like host.h.
//
// The keys go out as scan code set 1 make and break bytes through the machine's queue,
// marked as presses and releases, so a held control repeats as a held key does (the
// keyboard's typematic: the key pressed last repeats after TypematicDelayTicks, then every
// TypematicRepeatTicks). Codes are sent without the 0xE0 prefix, as the numeric keypad
// sends them; a program's KeyState sees the same entry as for the grey keys.
//
// Several pads act as one keyboard: a key is down while any control of any pad that sends
// it is held, its make code goes out when the first one is pressed and its break code when
// the last one lets go.
//
// Nothing here knows SDL: platform/host/gamepad.cpp feeds these procedures SDL's controller
// events. Controls and axes are numbered in the order of SDL's game controller buttons
// and axes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The controls a mapping can name: the buttons first, then the stick directions and the
// triggers.
enum class PadControl : uint8_t {
    A, B, X, Y, Back, Guide, Start, LeftStickButton, RightStickButton, LeftShoulder,
    RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight, Misc, Paddle1, Paddle2, Paddle3,
    Paddle4, Touchpad,
    LeftStickLeft, LeftStickRight, LeftStickUp, LeftStickDown,
    RightStickLeft, RightStickRight, RightStickUp, RightStickDown,
    LeftTrigger, RightTrigger,
};
constexpr int PadButtonCount = 21;    // A .. Touchpad, the controller's buttons
constexpr int PadControlCount = 31;   // and the eight stick directions and two triggers

// The controller's axes: sticks -32768..32767 (negative is left or up), triggers 0..32767.
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };
constexpr int PadAxisCount = 6;

// A stick direction or a trigger is pressed when it reaches PadPressAt (half way) and
// released when it falls below PadReleaseBelow (three eighths), so a stick resting near
// the threshold does not chatter.
constexpr int32_t PadPressAt = 16384;
constexpr int32_t PadReleaseBelow = 12288;

// Pads handled at once; more are left alone.
constexpr int PadSlots = 8;

// The scan code (1..127) each control sends; 0 sends nothing.
struct PadMapping {
    uint8_t code[PadControlCount];
};

// The mapping without a file: plays the bundled VEKTRO.INI (sticks' and D-pad's
// left/right turn, right trigger and D-pad up thrust, A shoot, B missile, X jump,
// Y automatic stop, left shoulder fast stop (Tab), right shoulder laser, Start Esc,
// Back the quit key Q).
PadMapping DefaultPadMapping();

// The name of a control as a mapping file writes it ("A", "DPadUp", "RightTrigger"),
// and the control of a name, matched without regard to case (false when there is none).
std::string_view PadControlName(int control);
bool PadControlOfName(std::string_view name, int& control);

// The name of an axis as scripts write it ("LeftX", "RightTrigger"), and back.
std::string_view PadAxisName(int axis);
bool PadAxisOfName(std::string_view name, int& axis);

// Mapping file text: one "Name=Code" a line (blanks around either allowed), "#" or ";"
// starting a comment, blank lines ignored. A control not named sends nothing. false with
// the 1-based line and a message for an unknown control, a code outside 1..127, a control
// named twice or a line of another form.
bool ParsePadMapping(std::string_view text, PadMapping& mapping, int& line, std::string& message);

// The mapping file in force: VW_PAD_MAPPING when set, else gamepad.ini in
// $XDG_CONFIG_HOME/vektorwhirl (~/.config/vektorwhirl without it). named says whether a
// setting named it. Empty when there is no home to look in.
std::string PadMappingPath(bool& named);

// Reads the mapping file in force and makes it the mapping; the default mapping when the
// default file does not exist. The file is read as ReadSettingFile reads (host.h): a
// regular file of at most PadMappingFileCap bytes, opened without blocking. A file that
// cannot be read (or a named one that is missing), is no regular file or is refused is
// reported on standard error, after "VW_PAD_MAPPING <file>" (or "Gamepad mapping <file>"
// for the default file) and the line, and the program ends with exit code 2.
void LoadPadMapping();

// Makes a mapping the one in force; keys held are released first.
void SetPadMapping(const PadMapping& mapping);
const PadMapping& CurrentPadMapping();

// A pad with this id came or went. Going releases every key it held. false when all
// slots are taken (the pad is then ignored).
bool PadPlugged(int32_t pad);
void PadUnplugged(int32_t pad);

// A button of a pad went down or up; an axis moved. Events of pads not plugged in, and
// numbers out of range, are ignored.
void PadButton(int32_t pad, int button, bool down);
void PadAxisMoved(int32_t pad, int axis, int32_t value);

// Releases every key the pads hold (the window lost the focus); a control still held
// sends again only when pressed anew.
void PadReleaseAll();

// No pads, no keys held, the default mapping. For tests.
void PadResetForTests();
