// platform/headless/headless.cpp -- the headless machine: a virtual clock, scripted input and
// screen captures. Nothing here looks at the host's clock, so a run is repeatable.
//
// Time moves only at the program's waits and frame copies: WaitForInterrupt moves the
// clock to the next thing due (a timer tick, a script event), or when that lies beyond
// the next tick boundary to the first tick boundary after it; ShowFrame costs VW_FRAME_TICKS ticks (one number, a list taken in turn, or a
// range each frame draws from). A tick is 4971 PIT clocks (1/240 s). A script with frame
// lines (a record) decides instead: each frame copy ends at the tick of the next frame
// line, and a program that wants more frames, or waits where the record shows one, no
// longer matches it.
//
// Script (VW_SCRIPT): one event per line, "TICK EVENT ARGS...", blank lines and lines
// starting with '#' ignored:
//   down CODE | down e0:CODE     make code (set 1, decimal); the key then repeats
//   up CODE   | up e0:CODE       break code (CODE | 0x80)
//   bytes HEX...                 raw keyboard bytes, e.g. "e0 48"
//   mouse X Y BUTTONS            pointer at screen pixel X 0..319, Y 0..199; buttons 1 2 4
//   wheel DX DY                  the mouse wheel turned DX notches right, DY away from the user
//   capture FILE                 PNG of the screen in mode 13h, the text screen otherwise
//   capture-hd FILE              the HD view's picture (320K x 200K, VW_VIEW=hd:K) as a PNG
//   close                        the user asks the program to end
//   pad N plug | pad N unplug    a virtual game pad N (1..8) comes or goes
//   pad N down BUTTON | up BUTTON  one of its buttons (A, B, ..., DPadUp, as mappings name them)
//   pad N axis AXIS VALUE        LeftX LeftY RightX RightY -32768..32767, LeftTrigger
//                                RightTrigger 0..32767
//   frame                        a record's frame copy ends here
//
// Sections: [Clock] [Tick limit] [Script]
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/inside.h"
#include "platform/host/inside.h"
#include "platform/host/padkeys.h"
#include "platform/pc/delivery.h"
#include "platform/pc/inside.h"
#include "platform/pc/machine.h"
#include "platform/pc/record.h"
#include "platform/pc/runtime.h"
#include "platform/pc/settings.h"

//-----------------------------------------------------------------------------
// [Clock]
//-----------------------------------------------------------------------------
namespace {
uint64_t virtualClock;   // PIT clocks since the machine started
bool limitReached;       // the tick limit asked the program to close
bool limitEnforced;      // and then ended it
size_t frameCostTurn;    // VW_FRAME_TICKS list: the entry the next frame takes
uint32_t frameCostDraw;  // VW_FRAME_TICKS range: the generator's state (0 before the first draw)

void CheckTickLimit();
}  // namespace

uint64_t HeadlessClock() {
    return virtualClock;
}

void HeadlessSetClock(uint64_t clock) {
    virtualClock = clock;
    limitReached = false;
    limitEnforced = false;
    frameCostTurn = 0;
    frameCostDraw = 0;
}

void HeadlessAdvanceTo(uint64_t target) {
    DeliverDue(virtualClock);   // what is due already comes first
    while (virtualClock < target) {
        uint64_t next = NextDueAfter(virtualClock);
        const uint64_t boundary = (virtualClock / ClocksPerTick + 1) * ClocksPerTick;
        if (boundary < next) next = boundary;
        if (target < next) next = target;
        virtualClock = next;
        CheckTickLimit();
        DeliverDue(virtualClock);
    }
    DeliverDue(virtualClock);
}

void HeadlessWait() {
    if (DeliveryRunning()) return;   // a handler never waits for another interrupt
    if (DeliverDue(virtualClock) > 0) return;
    ReplayCheckWait(virtualClock);
    virtualClock = WaitEnd(virtualClock);
    CheckTickLimit();
    DeliverDue(virtualClock);
}

uint32_t NextFrameCost() {
    const PlatformSettings& s = Settings();
    if (!s.frameTicksList.empty()) {
        const uint32_t cost = s.frameTicksList[frameCostTurn % s.frameTicksList.size()];
        ++frameCostTurn;
        return cost;
    }
    if (s.frameTicksRange) {
        // xorshift32 from the seed: the same costs on every run with the same setting.
        if (frameCostDraw == 0) frameCostDraw = s.frameTicksSeed == 0 ? 0x9E3779B9u : s.frameTicksSeed;
        frameCostDraw ^= frameCostDraw << 13;
        frameCostDraw ^= frameCostDraw >> 17;
        frameCostDraw ^= frameCostDraw << 5;
        return s.frameTicksMin + frameCostDraw % (s.frameTicksMax - s.frameTicksMin + 1);
    }
    return s.frameTicks;
}

void HeadlessShowFrame() {
    if (DeliveryRunning()) return;
    if (!Replaying()) {
        HeadlessAdvanceTo(virtualClock + uint64_t(NextFrameCost()) * ClocksPerTick);
        return;
    }
    // The clock moves only here and at waits, which stop at a due frame: it is never past.
    const uint64_t due = ReplayFrameDue();
    if (due > virtualClock) HeadlessAdvanceTo(due);
    else DeliverDue(virtualClock);
    ReplayFrameTaken();
}

//-----------------------------------------------------------------------------
// [Tick limit]
//-----------------------------------------------------------------------------
namespace {
constexpr uint64_t TickLimitGrace = 2400;   // ticks a program gets to close after the limit

void CheckTickLimit() {
    const uint64_t limit = Settings().tickLimit;
    if (limit == 0) return;
    const uint64_t ticks = virtualClock / ClocksPerTick;
    if (!limitReached && ticks >= limit) {
        limitReached = true;
        PlatformMessage("VW_TICK_LIMIT reached (" + std::to_string(limit) + " ticks): closing");
        RequestClose(CloseReason::TickLimit);
    }
    if (limitReached && !limitEnforced && ticks >= limit + TickLimitGrace) {
        limitEnforced = true;
        PlatformMessage("VW_TICK_LIMIT: the program did not close within " +
                        std::to_string(TickLimitGrace) + " ticks; ending it");
        Halt(3);
    }
}
}  // namespace

//-----------------------------------------------------------------------------
// [Script]
//-----------------------------------------------------------------------------
namespace {
constexpr uint64_t LatestScriptTick = uint64_t(1) << 40;   // keeps tick * 4971 far from overflow

bool ParseNumber(const std::string& text, int base, uint64_t maximum, uint64_t& value) {
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0 || digit >= base) return false;
        v = v * uint64_t(base) + uint64_t(digit);
        if (v > maximum) return false;
    }
    value = v;
    return true;
}

// "72" or "e0:72": a set 1 make code 1..127, with or without the 0xE0 prefix.
bool ParseKey(std::string text, uint8_t& prefix, uint8_t& code) {
    prefix = 0;
    if (text.size() > 3 && (text[0] == 'e' || text[0] == 'E') && text[1] == '0' && text[2] == ':') {
        prefix = 0xE0;
        text.erase(0, 3);
    }
    uint64_t v = 0;
    if (!ParseNumber(text, 10, 127, v) || v == 0) return false;
    code = uint8_t(v);
    return true;
}

// "-32768".."32767" and the like: a whole number in decimal with an optional minus sign.
bool ParseSigned(const std::string& text, int64_t minimum, int64_t maximum, int32_t& value) {
    const bool negative = !text.empty() && text[0] == '-';
    uint64_t v = 0;
    if (!ParseNumber(negative ? text.substr(1) : text, 10, uint64_t(1) << 32, v)) return false;
    const int64_t signedValue = negative ? -int64_t(v) : int64_t(v);
    if (signedValue < minimum || signedValue > maximum) return false;
    value = int32_t(signedValue);
    return true;
}

// "pad N plug", "pad N unplug", "pad N down|up BUTTON", "pad N axis AXIS VALUE".
bool ParsePadEvent(const std::vector<std::string>& w, MachineEvent& e, std::string& problem) {
    uint64_t pad = 0;
    if (w.size() < 4 || !ParseNumber(w[2], 10, ScriptPads, pad) || pad == 0) {
        problem = "pad takes a pad number 1.." + std::to_string(ScriptPads) +
                  " and plug, unplug, down BUTTON, up BUTTON or axis AXIS VALUE";
        return false;
    }
    e.kind = EventKind::Pad;
    e.pad = uint8_t(pad);
    const std::string& action = w[3];
    if (action == "plug" || action == "unplug") {
        if (w.size() != 4) {
            problem = "pad " + action + " takes nothing more";
            return false;
        }
        e.padAction = action == "plug" ? PadAction::Plug : PadAction::Unplug;
        return true;
    }
    if (action == "down" || action == "up") {
        int button = 0;
        if (w.size() != 5 || !PadControlOfName(w[4], button) || button >= PadButtonCount) {
            problem = "pad " + action + " takes a button: A, B, X, Y, Back, Guide, Start, LeftStickButton, "
                      "RightStickButton, LeftShoulder, RightShoulder, DPadUp, DPadDown, DPadLeft, DPadRight, "
                      "Misc, Paddle1..Paddle4 or Touchpad";
            return false;
        }
        e.padAction = action == "down" ? PadAction::Down : PadAction::Up;
        e.padPart = uint8_t(button);
        return true;
    }
    if (action == "axis") {
        int axis = 0;
        if (w.size() != 6 || !PadAxisOfName(w[4], axis)) {
            problem = "pad axis takes an axis (LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger) and a value";
            return false;
        }
        const bool trigger = axis == int(PadAxis::LeftTrigger) || axis == int(PadAxis::RightTrigger);
        if (!ParseSigned(w[5], trigger ? 0 : -32768, 32767, e.padValue)) {
            problem = std::string("pad axis ") + w[4] + " takes a value " + (trigger ? "0" : "-32768") + "..32767";
            return false;
        }
        e.padAction = PadAction::Axis;
        e.padPart = uint8_t(axis);
        return true;
    }
    problem = "unknown pad action \"" + action + "\" (plug, unplug, down, up, axis)";
    return false;
}

void AddKeyByte(std::vector<MachineEvent>& events, uint64_t due, uint8_t byte, uint8_t prefix,
                Typematic typematic) {
    MachineEvent e{};
    e.due = due;
    e.kind = EventKind::KeyboardByte;
    e.byte = byte;
    e.prefix = prefix;
    e.typematic = typematic;
    events.push_back(e);
}
}  // namespace

bool ParseScript(std::string_view text, std::vector<MachineEvent>& events, ScriptProblem& problem) {
    events.clear();
    std::vector<std::pair<uint64_t, std::vector<MachineEvent>>> lines;   // per line, in file order
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    auto fail = [&problem, &number](const std::string& message) {
        problem.line = number;
        problem.message = message;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        uint64_t tick = 0;
        if (!ParseNumber(w[0], 10, LatestScriptTick, tick))
            return fail("\"" + w[0] + "\" is not a tick number");
        if (w.size() < 2) return fail("an event is missing after the tick");
        const uint64_t due = tick * ClocksPerTick;
        const std::string& event = w[1];
        std::vector<MachineEvent> made;
        auto arguments = [&w](size_t n) { return w.size() == n + 2; };
        if (event == "down" || event == "up") {
            uint8_t prefix = 0, code = 0;
            if (!arguments(1)) return fail(event + " takes one key code, like 72 or e0:72");
            if (!ParseKey(w[2], prefix, code))
                return fail("\"" + w[2] + "\" is not a key code 1..127 (or e0:1..127)");
            if (prefix != 0) AddKeyByte(made, due, prefix, 0, Typematic::None);
            if (event == "down") {
                AddKeyByte(made, due, code, prefix, Typematic::Press);
            } else {
                AddKeyByte(made, due, uint8_t(code | 0x80), prefix, Typematic::Release);
            }
        } else if (event == "bytes") {
            if (w.size() < 3) return fail("bytes needs at least one hexadecimal byte");
            for (size_t i = 2; i < w.size(); ++i) {
                uint64_t v = 0;
                if (w[i].size() > 2 || !ParseNumber(w[i], 16, 255, v))
                    return fail("\"" + w[i] + "\" is not a hexadecimal byte");
                AddKeyByte(made, due, uint8_t(v), 0, Typematic::None);
            }
        } else if (event == "mouse") {
            uint64_t x = 0, y = 0, buttons = 0;
            if (!arguments(3)) return fail("mouse takes X Y BUTTONS");
            if (!ParseNumber(w[2], 10, 319, x)) return fail("mouse X must be 0..319");
            if (!ParseNumber(w[3], 10, 199, y)) return fail("mouse Y must be 0..199");
            if (!ParseNumber(w[4], 10, 7, buttons)) return fail("mouse BUTTONS must be 0..7");
            MachineEvent e{};
            e.due = due;
            e.kind = EventKind::Mouse;
            e.x = uint16_t(x * 2);
            e.y = uint16_t(y);
            e.buttons = uint16_t(buttons);
            made.push_back(e);
        } else if (event == "wheel") {
            MachineEvent e{};
            e.due = due;
            e.kind = EventKind::Wheel;
            int32_t dx = 0, dy = 0;
            if (!arguments(2) || !ParseSigned(w[2], -127, 127, dx) || !ParseSigned(w[3], -127, 127, dy))
                return fail("wheel takes DX DY, notches -127..127 (right and away from the user are positive)");
            e.wheelX = int16_t(dx);
            e.wheelY = int16_t(dy);
            made.push_back(e);
        } else if (event == "capture") {
            if (!arguments(1)) return fail("capture takes one file name");
            MachineEvent e{};
            e.due = due;
            e.kind = EventKind::Capture;
            e.path = w[2];
            made.push_back(e);
        } else if (event == "capture-hd") {
            if (!arguments(1)) return fail("capture-hd takes one file name");
            MachineEvent e{};
            e.due = due;
            e.kind = EventKind::Capture;
            e.byte = HdCapture;
            e.path = w[2];
            made.push_back(e);
        } else if (event == "pad") {
            MachineEvent e{};
            e.due = due;
            std::string message;
            if (!ParsePadEvent(w, e, message)) return fail(message);
            made.push_back(e);
        } else if (event == "close") {
            // The cause: the window's close by default; a record's end by a signal or the
            // tick limit.
            MachineEvent e{};
            e.due = due;
            e.kind = EventKind::Close;
            if (arguments(1) && w[2] == "host") e.byte = uint8_t(CloseReason::Host);
            else if (arguments(1) && w[2] == "limit") e.byte = uint8_t(CloseReason::TickLimit);
            else if (!arguments(0)) return fail("close takes no arguments, or host or limit");
            made.push_back(e);
        } else if (event == "frame") {
            if (!arguments(0)) return fail(event + " takes no arguments");
            MachineEvent e{};
            e.due = due;
            e.kind = EventKind::Frame;
            made.push_back(e);
        } else {
            return fail("unknown event \"" + event + "\" (down, up, bytes, mouse, wheel, capture, capture-hd, close, pad, frame)");
        }
        lines.emplace_back(tick, std::move(made));
    }
    // Time order; the lines of one tick stay in file order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& l : lines)
        for (MachineEvent& e : l.second) events.push_back(std::move(e));
    return true;
}

void LoadScriptFile(const std::string& path, std::string& text) {
    // A pipe is read to its end (a script made on the fly by a shell, say).
    std::string why;
    if (ReadSettingFile(path, ScriptFileCap, true, text, why) != SettingFileStatus::Read) {
        PlatformMessage("VW_SCRIPT " + path + ": " + why);
        Halt(2);
    }
    std::vector<MachineEvent> events;
    ScriptProblem problem{};
    if (!ParseScript(text, events, problem)) {
        PlatformMessage("VW_SCRIPT " + path + ":" + std::to_string(problem.line) + ": " + problem.message);
        Halt(2);
    }
    bool pads = false;
    for (const MachineEvent& e : events) {
        QueueEvent(e);
        pads = pads || e.kind == EventKind::Pad;
    }
    // A script with pads has them ready from the start, and a bad mapping file stops it now.
    if (pads) GamepadsStart();
}
