// platform/host/padkeys.cpp -- game pads as one more keyboard: the mapping, its file, and the
// keys the pads hold. See padkeys.h.
//
// Sections: [Names] [Mapping] [Mapping file] [Keys held]
#include "platform/host/padkeys.h"

#include <cstdlib>

#include "platform/host/inside.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/runtime.h"
#include "platform/pc/settings.h"

//-----------------------------------------------------------------------------
// [Names]
//-----------------------------------------------------------------------------
namespace {
constexpr std::string_view ControlNames[] = {
    "A",              "B",               "X",            "Y",
    "Back",           "Guide",           "Start",        "LeftStickButton",
    "RightStickButton", "LeftShoulder",  "RightShoulder", "DPadUp",
    "DPadDown",       "DPadLeft",        "DPadRight",    "Misc",
    "Paddle1",        "Paddle2",         "Paddle3",      "Paddle4",
    "Touchpad",
    "LeftStickLeft",  "LeftStickRight",  "LeftStickUp",  "LeftStickDown",
    "RightStickLeft", "RightStickRight", "RightStickUp", "RightStickDown",
    "LeftTrigger",    "RightTrigger",
};
static_assert(sizeof ControlNames / sizeof ControlNames[0] == PadControlCount, "one name per control");

constexpr std::string_view AxisNames[] = {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};
static_assert(sizeof AxisNames / sizeof AxisNames[0] == PadAxisCount, "one name per axis");

// The controls an axis presses: toward its negative end and toward its positive end
// (-1 for none: a trigger has only one).
struct AxisControls {
    int8_t negative;
    int8_t positive;
};
constexpr AxisControls AxisTable[] = {
    {int8_t(PadControl::LeftStickLeft), int8_t(PadControl::LeftStickRight)},     // LeftX
    {int8_t(PadControl::LeftStickUp), int8_t(PadControl::LeftStickDown)},        // LeftY
    {int8_t(PadControl::RightStickLeft), int8_t(PadControl::RightStickRight)},   // RightX
    {int8_t(PadControl::RightStickUp), int8_t(PadControl::RightStickDown)},      // RightY
    {-1, int8_t(PadControl::LeftTrigger)},                                       // LeftTrigger
    {-1, int8_t(PadControl::RightTrigger)},                                      // RightTrigger
};
static_assert(sizeof AxisTable / sizeof AxisTable[0] == PadAxisCount, "one row per axis");

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace

std::string_view PadControlName(int control) {
    if (control < 0 || control >= PadControlCount) return {};
    return ControlNames[control];
}

bool PadControlOfName(std::string_view name, int& control) {
    for (int i = 0; i < PadControlCount; ++i) {
        if (SameName(name, ControlNames[i])) {
            control = i;
            return true;
        }
    }
    return false;
}

std::string_view PadAxisName(int axis) {
    if (axis < 0 || axis >= PadAxisCount) return {};
    return AxisNames[axis];
}

bool PadAxisOfName(std::string_view name, int& axis) {
    for (int i = 0; i < PadAxisCount; ++i) {
        if (SameName(name, AxisNames[i])) {
            axis = i;
            return true;
        }
    }
    return false;
}

//-----------------------------------------------------------------------------
// [Mapping]
//-----------------------------------------------------------------------------
namespace {
struct DefaultRow {
    PadControl control;
    uint8_t code;
};
// The bundled VEKTRO.INI's keys, and the fixed fast stop (Tab) and Esc of the help pages.
constexpr DefaultRow DefaultRows[] = {
    {PadControl::LeftStickLeft, 75},   // Left: turn left
    {PadControl::LeftStickRight, 77},  // Right: turn right
    {PadControl::DPadLeft, 75},
    {PadControl::DPadRight, 77},
    {PadControl::RightTrigger, 72},    // Up: thrust
    {PadControl::DPadUp, 72},
    {PadControl::A, 57},               // Space: shoot
    {PadControl::B, 28},               // Enter: missile
    {PadControl::X, 36},               // J: jump
    {PadControl::Y, 30},               // A: automatic stop
    {PadControl::LeftShoulder, 15},    // Tab: fast stop
    {PadControl::RightShoulder, 38},   // L: laser
    {PadControl::Start, 1},            // Esc: turns the help pages
    {PadControl::Back, 16},            // Q: the quit key (hold it)
};
static_assert(sizeof DefaultRows / sizeof DefaultRows[0] == 14, "fourteen controls have a default key");
}  // namespace

PadMapping DefaultPadMapping() {
    PadMapping m{};
    for (const DefaultRow& row : DefaultRows) m.code[int(row.control)] = row.code;
    return m;
}

//-----------------------------------------------------------------------------
// [Mapping file]
//-----------------------------------------------------------------------------
namespace {
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::string KnownControls() {
    std::string list;
    for (int i = 0; i < PadControlCount; ++i) {
        if (i > 0) list += ", ";
        list += ControlNames[i];
    }
    return list;
}
}  // namespace

bool ParsePadMapping(std::string_view text, PadMapping& mapping, int& line, std::string& message) {
    PadMapping m{};
    int namedOn[PadControlCount] = {};   // the line that gave each control its code, 0 for none
    line = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);   // the byte order mark some editors write
    while (!text.empty()) {
        ++line;
        const size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (const size_t comment = row.find_first_of("#;"); comment != std::string_view::npos)
            row = row.substr(0, comment);
        row = Trimmed(row);
        if (row.empty()) continue;
        const size_t equals = row.find('=');
        if (equals == std::string_view::npos) {
            message = "expected BUTTON=CODE, not \"" + std::string(row) + "\"";
            return false;
        }
        const std::string_view name = Trimmed(row.substr(0, equals));
        const std::string_view value = Trimmed(row.substr(equals + 1));
        int control = 0;
        if (!PadControlOfName(name, control)) {
            message = "unknown button \"" + std::string(name) + "\" (the buttons are " + KnownControls() + ")";
            return false;
        }
        // At most three decimal digits; the reading stops at the first character that
        // cannot belong to a code 1..127.
        int code = 0;
        bool digits = !value.empty() && value.size() <= 3;
        for (size_t i = 0; digits && i < value.size(); ++i) {
            const char c = value[i];
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            code = code * 10 + (c - '0');
            if (code > 127) digits = false;
        }
        if (!digits || code < 1 || code > 127) {
            message = "the code of " + std::string(ControlNames[control]) +
                      " must be a scan code 1..127 in decimal, not \"" + std::string(value) + "\"";
            return false;
        }
        if (namedOn[control] != 0) {
            message = std::string(ControlNames[control]) + " is given twice (first on line " +
                      std::to_string(namedOn[control]) + ")";
            return false;
        }
        namedOn[control] = line;
        m.code[control] = uint8_t(code);
    }
    mapping = m;
    return true;
}

std::string PadMappingPath(bool& named) {
    named = !Settings().padMapping.empty();
    if (named) return Settings().padMapping;
    // Relative XDG_CONFIG_HOME values are to be ignored, as an unset one.
    if (const char* config = getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
        return std::string(config) + "/vektorwhirl/gamepad.ini";
    if (const char* home = getenv("HOME"); home != nullptr && home[0] != 0)
        return std::string(home) + "/.config/vektorwhirl/gamepad.ini";
    return {};
}

void LoadPadMapping() {
    bool named = false;
    const std::string path = PadMappingPath(named);
    PadMapping mapping = DefaultPadMapping();
    // A file the setting names must be there; the default one may be missing.
    const std::string source = (named ? "VW_PAD_MAPPING " : "Gamepad mapping ") + path;
    if (!path.empty()) {
        std::string text, why;
        const SettingFileStatus status = ReadSettingFile(path, PadMappingFileCap, false, text, why);
        if (status == SettingFileStatus::Refused || (status == SettingFileStatus::Missing && named)) {
            PlatformMessage(source + ": " + why);
            Halt(2);
        }
        int line = 0;
        std::string message;
        if (status == SettingFileStatus::Read && !ParsePadMapping(text, mapping, line, message)) {
            PlatformMessage(source + ":" + std::to_string(line) + ": " + message);
            Halt(2);
        }
    }
    SetPadMapping(mapping);
}

//-----------------------------------------------------------------------------
// [Keys held]
//-----------------------------------------------------------------------------
namespace {
struct PadSlot {
    bool used;                     // a pad is plugged in here
    int32_t id;                    // the pad's id (SDL's instance id)
    bool held[PadControlCount];    // controls pressed, as far as keys go
};

PadMapping mapping = DefaultPadMapping();   // the mapping in force
PadSlot pads[PadSlots];                     // the pads plugged in
uint8_t holders[128];                       // per scan code: controls of all pads holding it

void SendKey(uint8_t code, bool down) {
    MachineEvent e{};
    e.due = MachineClock();
    e.kind = EventKind::KeyboardByte;
    e.byte = down ? code : uint8_t(code | 0x80);
    e.typematic = down ? Typematic::Press : Typematic::Release;
    QueueEvent(e);
}

PadSlot* SlotOf(int32_t pad) {
    for (PadSlot& slot : pads)
        if (slot.used && slot.id == pad) return &slot;
    return nullptr;
}

void Press(PadSlot& slot, int control) {
    if (slot.held[control]) return;
    slot.held[control] = true;
    const uint8_t code = mapping.code[control];
    if (code == 0 || code > 127) return;
    if (holders[code]++ == 0) SendKey(code, true);
}

void Release(PadSlot& slot, int control) {
    if (!slot.held[control]) return;
    slot.held[control] = false;
    const uint8_t code = mapping.code[control];
    if (code == 0 || code > 127 || holders[code] == 0) return;
    if (--holders[code] == 0) SendKey(code, false);
}

void ReleaseSlot(PadSlot& slot) {
    for (int c = 0; c < PadControlCount; ++c) Release(slot, c);
}

// One direction of an axis: deflection is how far the axis points that way.
void Deflect(PadSlot& slot, int control, int32_t deflection) {
    if (control < 0) return;
    if (slot.held[control]) {
        if (deflection < PadReleaseBelow) Release(slot, control);
    } else if (deflection >= PadPressAt) {
        Press(slot, control);
    }
}
}  // namespace

void SetPadMapping(const PadMapping& m) {
    PadReleaseAll();
    mapping = m;
}

const PadMapping& CurrentPadMapping() {
    return mapping;
}

bool PadPlugged(int32_t pad) {
    if (SlotOf(pad) != nullptr) return true;
    for (PadSlot& slot : pads) {
        if (!slot.used) {
            slot = PadSlot{};
            slot.used = true;
            slot.id = pad;
            return true;
        }
    }
    return false;
}

void PadUnplugged(int32_t pad) {
    PadSlot* slot = SlotOf(pad);
    if (slot == nullptr) return;
    ReleaseSlot(*slot);
    slot->used = false;
}

void PadButton(int32_t pad, int button, bool down) {
    PadSlot* slot = SlotOf(pad);
    if (slot == nullptr || button < 0 || button >= PadButtonCount) return;
    if (down) {
        Press(*slot, button);
    } else {
        Release(*slot, button);
    }
}

void PadAxisMoved(int32_t pad, int axis, int32_t value) {
    PadSlot* slot = SlotOf(pad);
    if (slot == nullptr || axis < 0 || axis >= PadAxisCount) return;
    const int negative = AxisTable[axis].negative, positive = AxisTable[axis].positive;
    // A stick flicked across lets go of one side before it presses the other.
    if (positive >= 0 && slot->held[positive]) {
        Deflect(*slot, positive, value);
        Deflect(*slot, negative, -value);
    } else {
        Deflect(*slot, negative, -value);
        Deflect(*slot, positive, value);
    }
}

void PadReleaseAll() {
    for (PadSlot& slot : pads)
        if (slot.used) ReleaseSlot(slot);
}

void PadResetForTests() {
    for (PadSlot& slot : pads) slot = PadSlot{};
    for (uint8_t& h : holders) h = 0;
    mapping = DefaultPadMapping();
}
